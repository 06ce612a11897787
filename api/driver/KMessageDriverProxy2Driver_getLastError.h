#ifndef KMESSAGEDRIVERPROXY2DRIVER_GETLASTERROR_H
#define KMESSAGEDRIVERPROXY2DRIVER_GETLASTERROR_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Asks for the measuring driver's last error. Body: the server ID.
class KMessageDriverProxy2Driver_getLastError : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_getLastError)

public:
    static constexpr KDriverCommandRule kRule {false, kDriverReplyWaitMilliseconds, 129000};

    explicit KMessageDriverProxy2Driver_getLastError(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 129000.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
