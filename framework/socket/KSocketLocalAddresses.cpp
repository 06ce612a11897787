/*
 * Picks the source of the local addresses by a build constant: host name or interfaces.
 */
#include "socket/KSocket.h"

#include "socket/KSocketSystem.h"
#include "socket/KSocketVariant.h"

int KSocket::GetLocalIpAddresses(std::vector<std::string>& addresses)
{
    if (kSocketLocalAddressesFromHostName)
        return GetHostNameIpAddresses(addresses);
    return GetInterfaceIpAddresses(addresses);
}
