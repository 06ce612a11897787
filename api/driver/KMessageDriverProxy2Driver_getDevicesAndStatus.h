#ifndef KMESSAGEDRIVERPROXY2DRIVER_GETDEVICESANDSTATUS_H
#define KMESSAGEDRIVERPROXY2DRIVER_GETDEVICESANDSTATUS_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Asks the measuring driver for its devices (ConnectedDevices) and their states (Status).
// Body: the server ID.
class KMessageDriverProxy2Driver_getDevicesAndStatus : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_getDevicesAndStatus)

public:
    static constexpr KDriverCommandRule kRule {false, kDriverReplyWaitMilliseconds, 28100};

    explicit KMessageDriverProxy2Driver_getDevicesAndStatus(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 28100.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
