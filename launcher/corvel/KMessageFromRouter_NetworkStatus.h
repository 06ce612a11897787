#ifndef KMESSAGEFROMROUTER_NETWORKSTATUS_H
#define KMESSAGEFROMROUTER_NETWORKSTATUS_H

#include "message/KMessageByte.h"

// The router service's network status: the byte 1 when the network is up, any other value
// when it is down.
class KMessageFromRouter_NetworkStatus : public KMessageByte {
    K_DECLARE_CLASS(KMessageFromRouter_NetworkStatus)

public:
    explicit KMessageFromRouter_NetworkStatus(uint8_t status = 0, uint16_t replyTo = 0);

    uint8_t GetValue() const { return value_; }

    // Keeps the status as the proxy's network state; 0.
    using KMessage::ReactToEvent;
    int ReactToEvent(KRouterHelperProxy* proxy) override;
};

#endif
