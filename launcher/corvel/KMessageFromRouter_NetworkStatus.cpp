/*
 * Stores the network status the service reports in the proxy, where TestNetworkConnection looks at
 * it afterwards.
 */
#include "launcher/corvel/KMessageFromRouter_NetworkStatus.h"

#include "launcher/corvel/KRouterHelperProxy.h"

K_IMPLEMENT_CLASS(KMessageFromRouter_NetworkStatus, 935, KMessageByte)

KMessageFromRouter_NetworkStatus::KMessageFromRouter_NetworkStatus(uint8_t status, uint16_t replyTo)
    : KMessageByte(status, replyTo)
{
}

int KMessageFromRouter_NetworkStatus::ReactToEvent(KRouterHelperProxy* proxy)
{
    // Only 1 means up; 0 and 2 alike are stored as down.
    proxy->SetNetworkUp(value_ == 1);
    return 0;
}
