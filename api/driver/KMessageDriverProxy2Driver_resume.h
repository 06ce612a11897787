#ifndef KMESSAGEDRIVERPROXY2DRIVER_RESUME_H
#define KMESSAGEDRIVERPROXY2DRIVER_RESUME_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Lets the measuring driver go on after it marked the data invalid. Body: the server ID.
class KMessageDriverProxy2Driver_resume : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_resume)

public:
    static constexpr KDriverCommandRule kRule {true, kDriverReplyWaitMilliseconds, 27800};

    explicit KMessageDriverProxy2Driver_resume(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 27800.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
