/*
 * Finds one of the host's interfaces by address or by name. Each lookup hands a test to
 * FindInterface, which fetches the listing and copies out the first match; when nothing matches,
 * the caller's record stays as it was.
 */
#include "net/KNetworkInterface.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                  // Without the casts a negative char would be outside the range std::tolower
                  // accepts.
                  return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
              });
}

// The first listed interface the predicate accepts, while no more than the given number of
// interfaces are listed.
template <class Predicate>
bool FindInterface(KNetworkInterface& found, Predicate accepts, std::size_t mostListed = SIZE_MAX)
{
    std::vector<KNetworkInterface> interfaces;
    // Too long a listing fails the lookup even if an entry would match.
    if (!GetNetworkInterfaces(interfaces) || interfaces.size() > mostListed)
        return false;
    const auto match = std::find_if(interfaces.begin(), interfaces.end(), accepts);
    if (match == interfaces.end())
        return false;
    found = *match;
    return true;
}

// With "lo" and "eth0" listed, an empty name finds "eth0"; with "eth1" as well the choice would be
// ambiguous, and the lookup fails.
const std::size_t kMostInterfacesForEmptyName = 2;

// Linux's IFF_LOOPBACK, the flag the interface listing reports.
const int kLoopbackFlag = 0x8;

}

bool KIsLoopbackInterface(const KNetworkInterface& interface)
{
    return (interface.flags & kLoopbackFlag) != 0;
}

bool FindNetworkInterfaceByAddress(KNetworkInterface& found, const std::string& address)
{
    return FindInterface(found, [&address](const KNetworkInterface& i) { return EqualIgnoringCase(i.address, address); });
}

bool FindNetworkInterfaceByName(KNetworkInterface& found, const std::string& name)
{
    if (!name.empty())
        return FindInterface(found, [&name](const KNetworkInterface& i) { return EqualIgnoringCase(i.name, name); });
    return FindInterface(found, [](const KNetworkInterface& i) { return i.name != "lo"; }, kMostInterfacesForEmptyName);
}
