// The local interfaces, as the kernel lists them through the interface-configuration queries.

#include "socket/KSocket.h"

#include "socket/KInterfaceQueryPosix.h"

int KSocket::GetInterfaceIpAddresses(std::vector<std::string>& addresses)
{
    KInterfaceQuery query;
    const int count = query.List();
    if (count < 0)
        return RecordRootError(4113);
    for (int i = 0; i < count; ++i) {
        // Tests the prefix only: "eth0" and "eth12" pass, "lo" and "wlan0" are skipped.
        if (query.Name(i).compare(0, 3, "eth") != 0)
            continue;
        std::string address;
        // Addresses appended before this failure stay in the caller's vector, so 4114 can come
        // with a partial list.
        if (!query.Address(i, address))
            return RecordRootError(4114);
        addresses.push_back(address);
    }
    return 0;
}

int KSocket::GetIpAddressOfInterface(const std::string& name, std::string& address)
{
    address.clear();
    KInterfaceQuery query;
    const int count = query.List();
    if (count < 0)
        return RecordRootError(4115);
    for (int i = 0; i < count; ++i) {
        if (query.Name(i) != name)
            continue;
        if (!query.Address(i, address)) {
            // Keeps the output empty on every error return, whatever the failed query left in it.
            address.clear();
            return RecordRootError(4116);
        }
        return 0;
    }
    // Reached for an empty list too, where GetInterfaceIpAddresses returns 0.
    return RecordRootError(4117);
}
