#ifndef KNETOBJECTETHERNETUDP_H
#define KNETOBJECTETHERNETUDP_H

#include "net/KNetObjectEthernet.h"

#include <cstdint>
#include <memory>
#include <string>

class KSocketUDP;

// Messages as datagrams, all sent to one address and port (a host or a multicast group; a
// group address goes out on every local interface), received from anyone on the local port.
// Each message sent is one datagram. A received datagram may hold several whole messages,
// which are delivered one by one; its bytes never join those of the next datagram.
//
// There is no waiting in a receive on a datagram socket: the object is meant to be non-blocking,
// and a blocking one fails every receive (2105 on top of code 1); a wait for the next datagram
// is WaitForInput's, before the receive. Receive time-out 2000 ms, send
// time-out 1000 ms. A constructor that fails leaves the object without a socket (IsOpen false).
class KNetObjectEthernetUDP : public KNetObjectEthernet {
public:
    static constexpr int kClassNumber = 23;

    static constexpr int kErrorOpening = 2300;
    static constexpr int kErrorSendNoSocket = 2301;
    static constexpr int kErrorReceiveNoSocket = 2302;
    static constexpr int kErrorJoinMulticastGroup = 2303;
    static constexpr int kErrorLeaveMulticastGroup = 2304;

    // Local port 0 binds any free port.
    KNetObjectEthernetUDP(int32_t sendBufferSize, int32_t maximumMessageLength, const std::string& address,
                          uint16_t port, uint16_t localPort, bool nonBlocking, bool minimumLatency,
                          int32_t waitSeconds, int32_t waitMicroseconds);

    // The same bound to one local address only (a dotted text), for a socket that must not be
    // reachable from other hosts.
    KNetObjectEthernetUDP(int32_t sendBufferSize, int32_t maximumMessageLength, const std::string& address,
                          uint16_t port, const std::string& localAddress, uint16_t localPort, bool nonBlocking,
                          bool minimumLatency, int32_t waitSeconds, int32_t waitMicroseconds);
    ~KNetObjectEthernetUDP() override;


    // Not implemented for datagrams: ready false and code 1.
    int WaitForIncomingData(bool& ready) override;
    // A wait on the socket until a datagram can be read; false without a socket or when the wait
    // failed (the next receive then says why).
    bool WaitForInput(int milliseconds) override;

    int Send_interfaceFunction(const uint8_t* data, int length, int& sent) override;
    int Receive_interfaceFunction(uint8_t* buffer, int length, int& received) override;

    // The sender of the last datagram read, which need not be that of the message just
    // returned when a datagram held several.
    std::string GetSenderAddress() const { return senderAddress_; }
    int32_t GetSenderPort() const { return senderPort_; }

    // Joins the group on the local interface with that address, or on every local interface
    // when it is empty; 0 or 2303. Leaves it on every local interface; 0 or 2304.
    int JoinMulticastGroup(const std::string& group, const std::string& interfaceAddress);
    int LeaveMulticastGroup(const std::string& group);

    KSocket* GetSocket() const override;

protected:
    bool KeepsDatagramBoundaries() const override { return true; }

private:
    std::unique_ptr<KSocketUDP> socket_;
    std::string senderAddress_;
    int32_t senderPort_ = 0;
};

#endif
