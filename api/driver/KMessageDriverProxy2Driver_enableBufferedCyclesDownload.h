#ifndef KMESSAGEDRIVERPROXY2DRIVER_ENABLEBUFFEREDCYCLESDOWNLOAD_H
#define KMESSAGEDRIVERPROXY2DRIVER_ENABLEBUFFEREDCYCLESDOWNLOAD_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Allows the download of the buffered cycles. Body: the server ID.
class KMessageDriverProxy2Driver_enableBufferedCyclesDownload : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_enableBufferedCyclesDownload)

public:
    static constexpr KDriverCommandRule kRule {false, kDriverReplyWaitMilliseconds, 28800};

    explicit KMessageDriverProxy2Driver_enableBufferedCyclesDownload(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 28800.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
