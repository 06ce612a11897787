// The host's interfaces through the interface-configuration queries, kept once found.

#include "net/KNetworkInterface.h"

#include "socket/KInterfaceQueryPosix.h"

#include <cstdio>

namespace {

// One text for the failure of each of the three queries.
const char* const kQueryFailure = "ioctl(SIOCGIFCONF): ";

// The process's one listing, released when the process exits.
std::vector<KNetworkInterface>& InterfaceCache()
{
    static std::vector<KNetworkInterface> cache;
    return cache;
}

bool IsListedName(const std::string& name)
{
    return name.compare(0, 3, "eth") == 0 || name.compare(0, 2, "lo") == 0;
}

}

bool GetNetworkInterfaces(std::vector<KNetworkInterface>& interfaces)
{
    std::vector<KNetworkInterface>& cache = InterfaceCache();
    if (cache.empty()) {
        KInterfaceQuery query;
        if (!query.IsOpen())
            return false;
        const int count = query.List();
        if (count < 0)
            std::perror(kQueryFailure);
        for (int i = 0; i < count; ++i) {
            KNetworkInterface record;
            record.name = query.Name(i);
            if (!IsListedName(record.name))
                continue;
            if (!query.Address(i, record.address))
                std::perror(kQueryFailure);
            record.secondAddress = record.address;
            record.position = std::string(1, static_cast<char>(i));
            if (!query.Flags(i, record.flags))
                std::perror(kQueryFailure);
            cache.push_back(record);
        }
    }
    interfaces = cache;
    return !interfaces.empty();
}
