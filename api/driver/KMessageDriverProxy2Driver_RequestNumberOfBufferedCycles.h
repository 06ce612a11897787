#ifndef KMESSAGEDRIVERPROXY2DRIVER_REQUESTNUMBEROFBUFFEREDCYCLES_H
#define KMESSAGEDRIVERPROXY2DRIVER_REQUESTNUMBEROFBUFFEREDCYCLES_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Asks how many cycles the measuring driver holds in its buffer. Body: the server ID.
class KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles)

public:
    static constexpr KDriverCommandRule kRule {true, kDriverReplyWaitMilliseconds, 28600};

    explicit KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 28600.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
