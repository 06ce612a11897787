#ifndef KMESSAGEDRIVERPROXY2DRIVER_INITIALISE_H
#define KMESSAGEDRIVERPROXY2DRIVER_INITIALISE_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Asks the measuring driver to initialise itself with the settings it was given. Body: the server ID.
class KMessageDriverProxy2Driver_Initialise : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_Initialise)

public:
    static constexpr KDriverCommandRule kRule {false, kDriverReplyWaitMilliseconds, 27005};

    explicit KMessageDriverProxy2Driver_Initialise(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 27005.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
