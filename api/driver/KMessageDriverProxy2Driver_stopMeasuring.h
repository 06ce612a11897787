#ifndef KMESSAGEDRIVERPROXY2DRIVER_STOPMEASURING_H
#define KMESSAGEDRIVERPROXY2DRIVER_STOPMEASURING_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Stops the measurement; the driver may take up to 50 s to answer. Body: the server ID.
class KMessageDriverProxy2Driver_stopMeasuring : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_stopMeasuring)

public:
    static constexpr KDriverCommandRule kRule {true, kDriverLongReplyWaitMilliseconds, 27401};

    explicit KMessageDriverProxy2Driver_stopMeasuring(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 27401.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
