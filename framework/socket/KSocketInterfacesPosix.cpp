// The local interfaces, as the kernel lists them through the interface-configuration queries.

#include "socket/KSocket.h"

#include "socket/KSocketSystem.h"

#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>

namespace {

// Only the first 100 interface records are looked at.
const int kMaxInterfaceRecords = 100;

// A temporary datagram socket for the queries, and the kernel's list of the interfaces that
// have an IPv4 address. Records are counted in the system's own record size.
class InterfaceQuery {
public:
    InterfaceQuery() : descriptor_(socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~InterfaceQuery()
    {
        if (descriptor_ >= 0)
            KSocketSystemClose(descriptor_);
    }
    InterfaceQuery(const InterfaceQuery&) = delete;
    InterfaceQuery& operator=(const InterfaceQuery&) = delete;

    // -1 on failure, else the number of records.
    int List()
    {
        ifconf configuration {};
        configuration.ifc_len = sizeof records_;
        configuration.ifc_req = records_;
        if (ioctl(descriptor_, SIOCGIFCONF, &configuration) < 0)
            return -1;
        return configuration.ifc_len / static_cast<int>(sizeof(ifreq));
    }

    std::string Name(int index) const
    {
        return std::string(records_[index].ifr_name, strnlen(records_[index].ifr_name, IFNAMSIZ));
    }

    // The dotted address of the record's interface; false on failure.
    bool Address(int index, std::string& address)
    {
        ifreq request {};
        std::memcpy(request.ifr_name, records_[index].ifr_name, sizeof request.ifr_name);
        if (ioctl(descriptor_, SIOCGIFADDR, &request) < 0)
            return false;
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(&request.ifr_addr);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        address = text;
        return true;
    }

private:
    int descriptor_;
    ifreq records_[kMaxInterfaceRecords] = {};
};

}

int KSocket::GetLocalIpAddresses(std::vector<std::string>& addresses)
{
    InterfaceQuery query;
    const int count = query.List();
    if (count < 0)
        return RecordRootError(4113);
    for (int i = 0; i < count; ++i) {
        if (query.Name(i).compare(0, 3, "eth") != 0)
            continue;
        std::string address;
        if (!query.Address(i, address))
            return RecordRootError(4114);
        addresses.push_back(address);
    }
    return 0;
}

int KSocket::GetIpAddressOfInterface(const std::string& name, std::string& address)
{
    address.clear();
    InterfaceQuery query;
    const int count = query.List();
    if (count < 0)
        return RecordRootError(4115);
    for (int i = 0; i < count; ++i) {
        if (query.Name(i) != name)
            continue;
        if (!query.Address(i, address))
            return RecordRootError(4116);
        return 0;
    }
    return RecordRootError(4117);
}
