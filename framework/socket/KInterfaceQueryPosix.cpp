/*
 * Asks the kernel for its IPv4 interfaces through a datagram socket that lives as long as the
 * object. List fills the record array, and Name, Address and Flags then work on a record by its
 * index, so List must succeed first and the index must be below its result.
 */
#include "socket/KInterfaceQueryPosix.h"

#include "socket/KSocketSystem.h"

#include <cstring>
#include <sys/ioctl.h>

KInterfaceQuery::KInterfaceQuery() : descriptor_(socket(AF_INET, SOCK_DGRAM, 0))
{
}

KInterfaceQuery::~KInterfaceQuery()
{
    if (descriptor_ >= 0)
        KSocketSystemClose(descriptor_);
}

int KInterfaceQuery::List()
{
    ifconf configuration {};
    // On entry the size of the array in bytes; the kernel replaces it with the bytes it filled in.
    configuration.ifc_len = sizeof records_;
    configuration.ifc_req = records_;
    if (ioctl(descriptor_, SIOCGIFCONF, &configuration) < 0)
        return -1;
    return configuration.ifc_len / static_cast<int>(sizeof(ifreq));
}

std::string KInterfaceQuery::Name(int index) const
{
    // The length is bounded because a name that fills the field has no terminating zero.
    return std::string(records_[index].ifr_name, strnlen(records_[index].ifr_name, IFNAMSIZ));
}

bool KInterfaceQuery::Address(int index, std::string& address)
{
    // The request starts as the record, so a refused request leaves the listed address in it.
    ifreq request = records_[index];
    const bool answered = ioctl(descriptor_, SIOCGIFADDR, &request) == 0;
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(&request.ifr_addr);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    address = text;
    return answered;
}

bool KInterfaceQuery::Flags(int index, int& flags)
{
    ifreq request = records_[index];
    const bool answered = ioctl(descriptor_, SIOCGIFFLAGS, &request) == 0;
    flags = request.ifr_flags;
    return answered;
}
