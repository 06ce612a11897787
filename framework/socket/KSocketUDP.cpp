/*
 * Sends and receives IPv4 datagrams on one bound socket and manages its multicast memberships.
 * Send picks the path by the destination: a multicast address goes out once per local address, any
 * other goes out once. Joining and leaving a group work through the same list from
 * GetLocalIpAddresses, since a membership belongs to one interface. Open must come first, as the
 * other calls use the descriptor_ it sets. Errors build up by layer, so a failed multicast send
 * can report 4309, then 4310, then 4302.
 */
#include "socket/KSocketUDP.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "socket/KSocketError.h"
#include "socket/KSocketSystem.h"

#include <vector>

namespace {

const KErrorRegistrar kErrors[] = {
    {4300, "KSocketUDP::Open() Error  \n\t (KSOCKETUDP_OPEN)", 0},
    {4301, "KSocketUDP::Open() Error  \n\t Socket is already open. (KSOCKETUDP_OPEN_ALREADYOPEN)", 1},
    {4302, "KSocketUDP::Send() Error  \n\t (KSOCKETUDP_SEND)", 0},
    {4303, "KSocketUDP::Receive() Error  \n\t (KSOCKETUDP_RECEIVE)", 0},
    {4304, "KSocketUDP::JoinMulticastGroup() Error  \n\t (KSOCKETUDP_JOINMULTICASTGROUP)", 0},
    {4305, "KSocketUDP::JoinMulticastGroup() Error  \n\t IP address must be a class D multicast address. (KSOCKETUDP_JOINMULTICASTGROUP_INVALIDADDRESS)", 1},
    {4306, "KSocketUDP::LeaveMulticastGroup() Error  \n\t (KSOCKETUDP_LEAVEMULTICASTGROUP)", 0},
    {4307, "KSocketUDP::LeaveMulticastGroup() Error  \n\t IP address must be a class D multicast address. (KSOCKETUDP_LEAVEMULTICASTGROUP_INVALIDADDRESS)", 1},
    {4308, "KSocketUDP::JoinMulticastGroup() Error  \n\t Gateway not found. (KSOCKETUDP_JOINMULTICASTGROUP_GATEWAY)", 1},
    {4309, "KSocketUDP::SendToCurrentInterface() Error  \n\t (KSOCKETUDP_SENDTOCURRENTINTERFACE)", 0},
    {4310, "KSocketUDP::SendToAllInterfaces() Error  \n\t (KSOCKETUDP_SENDTOALLINTERFACES)", 0},
};

const int kOpenPoint = 1;

// The C library's dotted-address conversion, unchecked: what an unparsable text sends to or
// joins is the operating system's business.
in_addr DottedAddress(const char* text)
{
    in_addr address {};
    address.s_addr = inet_addr(text ? text : "");
    return address;
}

// Adds or drops a membership of the group on one local address.
int ChangeMembership(int descriptor, int option, const char* group, const char* local)
{
    // Adding and dropping take the same structure, so the option alone decides which happens. The
    // result is setsockopt's own, 0 or -1, and the caller reports it.
    ip_mreq membership {};
    membership.imr_multiaddr = DottedAddress(group);
    membership.imr_interface = DottedAddress(local);
    return setsockopt(descriptor, IPPROTO_IP, option, reinterpret_cast<const char*>(&membership), sizeof membership);
}

}

KSocketUDP::KSocketUDP()
{
    KLogger::RegisterClassName(kClassNumber, "KSocketUDP");
    KLogger::RegisterTimingPointName(kClassNumber, kOpenPoint, "Open()");
}

int KSocketUDP::Open(uint16_t port)
{
    return Open(port, std::string());
}

int KSocketUDP::Open(uint16_t port, const std::string& localAddress)
{
    KLogTimingPoint(kClassNumber, kOpenPoint, port, this);
    if (descriptor_ != -1)
        return K_ROOT_ERROR(4301);

    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // An empty local address keeps INADDR_ANY, which receives on every interface; any other text
    // must be a valid dotted address. The check comes before the socket is created, so this return
    // leaves nothing open.
    if (!localAddress.empty() && inet_pton(AF_INET, localAddress.c_str(), &local.sin_addr) != 1)
        return K_ROOT_ERROR(4300);
    descriptor_ = socket(AF_INET, SOCK_DGRAM, 0);
    // The preparation must precede bind, because address reuse has no effect on a bind already
    // done. The chain stops at the first failing step, which keeps that step's error number for
    // the report.
    if (descriptor_ == -1 || KSocketSystemPrepareDatagramBind(descriptor_) != 0
        || bind(descriptor_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return ReportFailure(4300, true, __LINE__);
    return 0;
}

int KSocketUDP::Send(const void* data, int length, const char* address, uint16_t port, int* sent)
{
    // Any non-zero result of either path comes back to the caller as 4302.
    const int result = IsMulticastAddress(address) ? SendToAllInterfaces(data, length, address, port, sent)
                                                   : SendToCurrentInterface(data, length, address, port, sent);
    if (result != 0)
        return K_CASCADE_ERROR(4302);
    return 0;
}

int KSocketUDP::SendToCurrentInterface(const void* data, int length, const char* address, uint16_t port, int* sent)
{
    // The socket is not connected, so each call names its peer. For a multicast destination the
    // datagram leaves by the interface last chosen with SetMulticastInterface; for others the
    // system's routing decides.
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = DottedAddress(address);
    const ssize_t count = length < 0 ? KSocketSystemRefuseLength()
                                     : sendto(descriptor_, static_cast<const char*>(data), length, 0,
                                              reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    return FinishTransfer(count, sent, 4309, __LINE__);
}

int KSocketUDP::SendToAllInterfaces(const void* data, int length, const char* address, uint16_t port, int* sent)
{
    std::vector<std::string> locals;
    if (GetLocalIpAddresses(locals) != 0)
        return K_CASCADE_ERROR(4310);
    // With three local addresses the datagram goes out three times, and sent is passed to each
    // send in turn. A failure on the second ends the loop after the first copy has already left.
    // With an empty list nothing is sent and the result is 0.
    for (const std::string& local : locals) {
        if (SetMulticastInterface(local.c_str()) != 0
            || SendToCurrentInterface(data, length, address, port, sent) != 0)
            return K_CASCADE_ERROR(4310);
    }
    return 0;
}

// The choice stays in force on the socket until it is changed, so it has to be made again before
// each copy. A failure is reported as 4304, to which SendToAllInterfaces adds 4310.
int KSocketUDP::SetMulticastInterface(const char* address)
{
    const in_addr local = DottedAddress(address);
    if (setsockopt(descriptor_, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&local), sizeof local) != 0)
        return ReportFailure(4304, false, __LINE__);
    return 0;
}

int KSocketUDP::Receive(void* buffer, int capacity, std::string& senderAddress, int* senderPort, int* received)
{
    for (;;) {
        sockaddr_in sender {};
        // recvfrom overwrites size with the length of the sender's address, so it is set afresh on
        // each pass.
        socklen_t size = sizeof sender;
        const ssize_t count = capacity < 0 ? KSocketSystemRefuseLength()
                                           : recvfrom(descriptor_, static_cast<char*>(buffer), capacity, 0,
                                                      reinterpret_cast<sockaddr*>(&sender), &size);
        // A count of 0 is a success: an empty datagram is valid and, unlike on a stream socket,
        // does not mean that the peer has closed.
        if (count >= 0) {
            char text[INET_ADDRSTRLEN] = {};
            // INET_ADDRSTRLEN is 16, enough for the longest dotted address of 15 characters and
            // its terminator.
            inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text);
            *received = static_cast<int>(count);
            senderAddress = text;
            *senderPort = ntohs(sender.sin_port);
            return 0;
        }
        *received = 0;
        const int code = UpdateLastError();
        // On a non-blocking socket this only means that no datagram is waiting, so the code is
        // returned without an error entry. The sender's address and port keep their earlier values
        // on this and the other error return.
        if (code == kSocketErrorWouldBlock)
            return code;
        // The platform's retry code falls through to another recvfrom. A negative capacity ends
        // here instead: its "invalid argument" is not the retry code, so it cannot loop forever.
        if (code != KSocketSystemDatagramRetryCode())
            return ReportFailureCode(code, 4303, false, __LINE__);
    }
}

int KSocketUDP::JoinMulticastGroup(const char* group, const char* interfaceAddress)
{
    // Checked before anything else, so a wrong group address leaves the socket open and its
    // memberships unchanged.
    if (!IsMulticastAddress(group))
        return K_ROOT_ERROR(4305);

    std::vector<std::string> locals;
    if (GetLocalIpAddresses(locals) != 0) {
        Close();
        return K_CASCADE_ERROR(4304);
    }

    const std::string wanted = interfaceAddress ? interfaceAddress : "";
    bool found = false;
    for (const std::string& local : locals) {
        // Without a wanted interface the group is joined on every local address; with one, only on
        // the address that matches. The comparison is by text, so the caller must write the
        // address exactly as GetLocalIpAddresses does.
        if (!wanted.empty() && local != wanted)
            continue;
        found = true;
        if (ChangeMembership(descriptor_, IP_ADD_MEMBERSHIP, group, local.c_str()) != 0)
            return ReportFailure(4304, false, __LINE__);
    }
    // Only a named interface can be missing. It gives 4308 and closes the socket, so the caller
    // has to open it again before another try.
    if (!wanted.empty() && !found) {
        Close();
        return K_ROOT_ERROR(4308);
    }
    return 0;
}

int KSocketUDP::LeaveMulticastGroup(const char* group)
{
    if (!IsMulticastAddress(group))
        return K_ROOT_ERROR(4307);

    std::vector<std::string> locals;
    // Unlike in JoinMulticastGroup, a failure to list the addresses does not close the socket
    // here.
    if (GetLocalIpAddresses(locals) != 0)
        return K_CASCADE_ERROR(4306);
    // The local addresses are read anew, not remembered from the join, so the drops follow the
    // interfaces the host has now. The first drop that is refused ends the loop with 4306.
    for (const std::string& local : locals) {
        if (ChangeMembership(descriptor_, IP_DROP_MEMBERSHIP, group, local.c_str()) != 0)
            return ReportFailure(4306, false, __LINE__);
    }
    return 0;
}
