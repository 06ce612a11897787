#ifndef KMESSAGEDRIVERPROXY2DRIVER_RUNUNITTESTS_H
#define KMESSAGEDRIVERPROXY2DRIVER_RUNUNITTESTS_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Has the measuring driver run its own tests. Body: the server ID.
class KMessageDriverProxy2Driver_RunUnitTests : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_RunUnitTests)

public:
    static constexpr KDriverCommandRule kRule {false, kDriverReplyWaitMilliseconds, 28500};

    explicit KMessageDriverProxy2Driver_RunUnitTests(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 28500.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
