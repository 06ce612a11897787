#ifndef KMESSAGEDRIVERPROXY2DRIVER_NEXTCYCLE_H
#define KMESSAGEDRIVERPROXY2DRIVER_NEXTCYCLE_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Asks for the next cycle on the data connection. Body: the server ID.
class KMessageDriverProxy2Driver_nextCycle : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_nextCycle)

public:
    static constexpr KDriverCommandRule kRule {true, kDriverReplyWaitMilliseconds, 27900};

    explicit KMessageDriverProxy2Driver_nextCycle(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 27900.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
