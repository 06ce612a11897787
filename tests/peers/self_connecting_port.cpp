/*
 * Brings about a TCP connect on loopback that ends connected to itself, by writing a two-port
 * range into the system's ephemeral port setting and connecting until one attempt does so or the
 * attempts run out. The constructor checks for the test network, reads the old range, narrows it
 * and only then connects; the destructor writes the old range back. A failure on the way leaves
 * its text in error_, which also stops the constructor.
 */
#include "peers/self_connecting_port.h"

#include "peers/frame_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace framepeer {

namespace {

const char kRangeFile[] = "/proc/sys/net/ipv4/ip_local_port_range";

// Whether this process runs in the test network (tests/netns/run-in-netns.sh), a network
// namespace of its own: eth0 there has 192.0.2.1, a documentation address that no machine's own
// network has.
bool InTestNetwork(std::string& error)
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        error = std::string("cannot list the network interfaces: ") + std::strerror(errno);
        return false;
    }
    bool found = false;
    // An interface may come without an address, so ifa_addr is tested before its family is read.
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && std::strcmp(i->ifa_name, "eth0") == 0
            && reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == inet_addr("192.0.2.1"))
            found = true;
    }
    freeifaddrs(interfaces);
    if (!found)
        error = "not in the test network (eth0 192.0.2.1, tests/netns/run-in-netns.sh): the machine's own ephemeral "
                "ports are left alone";
    return found;
}

bool WriteRange(const std::string& range)
{
    std::ofstream file(kRangeFile);
    file << range << '\n';
    // The stream buffers what it is given, so a write that the kernel turns down shows only once
    // close has flushed it; the state is read after that.
    file.close();
    return static_cast<bool>(file);
}

sockaddr_in Address(uint32_t address, uint16_t port)
{
    sockaddr_in result {};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = htonl(address);
    return result;
}

}

SelfConnectingPort::SelfConnectingPort(uint16_t port, int attempts)
{
    Narrow(port);
    if (!error_.empty())
        return;
    const sockaddr_in address = Address(INADDR_LOOPBACK, port);
    while (attempts_ < attempts) {
        ++attempts_;
        const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
        if (descriptor < 0) {
            error_ = std::string("cannot make a socket: ") + std::strerror(errno);
            return;
        }
        const bool itself = connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                            && KSocketResetIfConnectedToItself(descriptor);
        close(descriptor);
        if (itself)
            return;
    }
    error_ = "no plain connect to port " + std::to_string(port) + " ended connected to itself in "
             + std::to_string(attempts) + " attempts";
}

SelfConnectingPort::~SelfConnectingPort()
{
    if (!saved_.empty())
        WriteRange(saved_);
}

void SelfConnectingPort::Narrow(uint16_t port)
{
    if (!InTestNetwork(error_))
        return;
    std::ifstream file(kRangeFile);
    std::string low;
    std::string high;
    if (!(file >> low >> high)) {
        error_ = std::string("cannot read ") + kRangeFile;
        return;
    }
    // Port 40000 gives "40000 40001".
    const std::string narrow = std::to_string(port) + " " + std::to_string(port + 1);
    if (!WriteRange(narrow)) {
        error_ = std::string("cannot write ") + narrow + " to " + kRangeFile + ": " + std::strerror(errno);
        return;
    }
    // Set only after the narrow range went in: an empty saved_ tells the destructor that there is
    // nothing to put back.
    saved_ = low + " " + high;
}

// Tries a real bind and listen on all local addresses and lets the port go at once. The answer is
// also false when no socket can be made.
bool ServerCouldListen(uint16_t port)
{
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    if (descriptor < 0)
        return false;
    const sockaddr_in address = Address(INADDR_ANY, port);
    const bool listening = bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                           && listen(descriptor, 1) == 0;
    close(descriptor);
    return listening;
}

}
