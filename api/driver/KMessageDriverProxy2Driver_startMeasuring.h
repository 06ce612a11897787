#ifndef KMESSAGEDRIVERPROXY2DRIVER_STARTMEASURING_H
#define KMESSAGEDRIVERPROXY2DRIVER_STARTMEASURING_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Starts the measurement. Body: the server ID.
class KMessageDriverProxy2Driver_startMeasuring : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_startMeasuring)

public:
    static constexpr KDriverCommandRule kRule {true, kDriverReplyWaitMilliseconds, 27301};

    explicit KMessageDriverProxy2Driver_startMeasuring(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 27301.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
