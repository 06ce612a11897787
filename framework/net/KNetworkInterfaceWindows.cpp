// The interface list of the host-route helper on Windows. The helper keeps host routes on
// Linux, through the kernel's tables and its route and arp programs; the Windows programs ask
// the router service for routes instead, so they list no interface here and the helper finds
// no LAN gateway.

#include "net/KNetworkInterface.h"

bool GetNetworkInterfaces(std::vector<KNetworkInterface>& interfaces)
{
    interfaces.clear();
    return false;
}
