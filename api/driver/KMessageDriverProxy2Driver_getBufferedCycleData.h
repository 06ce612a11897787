#ifndef KMESSAGEDRIVERPROXY2DRIVER_GETBUFFEREDCYCLEDATA_H
#define KMESSAGEDRIVERPROXY2DRIVER_GETBUFFEREDCYCLEDATA_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Asks for the next batch of buffered cycles on the data connection. Body: the server ID.
class KMessageDriverProxy2Driver_getBufferedCycleData : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_getBufferedCycleData)

public:
    static constexpr KDriverCommandRule kRule {false, kDriverReplyWaitMilliseconds, 28700};

    explicit KMessageDriverProxy2Driver_getBufferedCycleData(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 28700.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
