// The local interfaces on Windows: the addresses of this host's own name, and the adapters
// by their names as Windows shows them.

#include "socket/KSocket.h"

#include "socket/KSocketSystem.h"

#include <iphlpapi.h>

#include <vector>

namespace {

std::string DottedText(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, const_cast<in_addr*>(&address), text, sizeof text);
    return text;
}

std::string Narrow(const wchar_t* wide)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &text[0], size, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}

}

int KSocket::GetInterfaceIpAddresses(std::vector<std::string>& addresses)
{
    // Windows names its interfaces otherwise than "eth", so the host's own name stands for
    // its interfaces: every address it resolves to, in the resolver's order.
    return GetHostNameIpAddresses(addresses);
}

int KSocket::GetIpAddressOfInterface(const std::string& name, std::string& address)
{
    // The adapter whose name Windows shows (its friendly name) is exactly the given one.
    address.clear();
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                      nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return RecordRootError(4115);
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (Narrow(adapter->FriendlyName) != name)
            continue;
        const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
        if (unicast == nullptr || unicast->Address.lpSockaddr == nullptr
            || unicast->Address.lpSockaddr->sa_family != AF_INET)
            return RecordRootError(4116);
        address = DottedText(reinterpret_cast<const sockaddr_in*>(unicast->Address.lpSockaddr)->sin_addr);
        return 0;
    }
    return RecordRootError(4117);
}
