/*
 * Stores the LAN gateway address reported by the router service in the proxy.
 */
#include "launcher/corvel/KMessageFromRouter_gatewayIPaddress.h"

#include "launcher/corvel/KRouterHelperProxy.h"

K_IMPLEMENT_CLASS(KMessageFromRouter_gatewayIPaddress, 940, KMessageString)

KMessageFromRouter_gatewayIPaddress::KMessageFromRouter_gatewayIPaddress(uint16_t replyTo)
    : KMessageString(replyTo)
{
}

KMessageFromRouter_gatewayIPaddress::KMessageFromRouter_gatewayIPaddress(const std::string& address, uint16_t replyTo)
    : KMessageString(address, replyTo)
{
}

int KMessageFromRouter_gatewayIPaddress::ReactToEvent(KRouterHelperProxy* proxy)
{
    // The text is passed on as received, without a check that it is an address; an empty text is
    // passed on too.
    proxy->SetLANnetworkGateway(text_);
    return 0;
}
