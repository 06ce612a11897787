#ifndef KSOCKETUDP_H
#define KSOCKETUDP_H

#include "socket/KSocket.h"

#include <cstdint>
#include <string>

// A datagram socket bound to a local port: one datagram to an address, one datagram to a
// multicast group out of every local Ethernet address, one datagram received with its sender,
// and group membership. Addresses are dotted IPv4 texts, ports are in host order. The socket
// keeps no time-outs: waiting belongs to its owner.
class KSocketUDP : public KSocket {
public:
    static const int kClassNumber = 43;

    KSocketUDP();
    ~KSocketUDP() override = default;

    // Binds to every local address and the port (0: any); 0, 4300 or 4301 (already open).
    int Open(uint16_t port);

    // The same on one local address only (a dotted text; empty: every local address), so that
    // nothing from another interface reaches the socket.
    int Open(uint16_t port, const std::string& localAddress);

    // To a group address: SendToAllInterfaces, otherwise SendToCurrentInterface; 0 or 4302.
    int Send(const void* data, int length, const char* address, uint16_t port, int* sent);

    // One datagram through the current multicast interface and the routing table;
    // 0, 4051 (would block, no error entry) or 4309.
    int SendToCurrentInterface(const void* data, int length, const char* address, uint16_t port, int* sent);

    // The datagram once out of every local Ethernet address, in the system's order; sent holds
    // the count of the last one. 0 or 4310.
    int SendToAllInterfaces(const void* data, int length, const char* address, uint16_t port, int* sent);

    // The local address out of which multicast datagrams leave; 0 or 4304.
    int SetMulticastInterface(const char* address);

    // One datagram of at most capacity bytes (the rest of a longer one is lost) and its sender;
    // 0, 4051 (nothing waiting, no error entry) or 4303.
    int Receive(void* buffer, int capacity, std::string& senderAddress, int* senderPort, int* received);

    // Joins the group on the local address equal to the interface text, or on every local
    // Ethernet address when it is empty; 0, 4304, 4305 or 4308. A join that cannot list the
    // addresses or find the interface closes the socket.
    int JoinMulticastGroup(const char* group, const char* interfaceAddress);

    // Leaves the group on every local Ethernet address; 0, 4306 or 4307.
    int LeaveMulticastGroup(const char* group);
};

#endif
