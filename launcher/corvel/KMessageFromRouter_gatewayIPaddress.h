#ifndef KMESSAGEFROMROUTER_GATEWAYIPADDRESS_H
#define KMESSAGEFROMROUTER_GATEWAYIPADDRESS_H

#include "message/KMessageString.h"

#include <string>

// The router service's LAN gateway address, the body's text.
class KMessageFromRouter_gatewayIPaddress : public KMessageString {
    K_DECLARE_CLASS(KMessageFromRouter_gatewayIPaddress)

public:
    explicit KMessageFromRouter_gatewayIPaddress(uint16_t replyTo = 0);
    KMessageFromRouter_gatewayIPaddress(const std::string& address, uint16_t replyTo);

    // Keeps the address as the proxy's LAN gateway; 0.
    using KMessage::ReactToEvent;
    int ReactToEvent(KRouterHelperProxy* proxy) override;
};

#endif
