/*
 * Sends and receives datagrams on one bound socket for the message framing of the base class. The
 * destination is read from base members at each send, while a read records who sent the datagram.
 * A failed constructor leaves socket_ null, which the operations test before use.
 * WaitForIncomingData just fails, so a caller that wants to wait calls WaitForInput first and then
 * receives.
 */
#include "net/KNetObjectEthernetUDP.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "net/KNetSystem.h"
#include "socket/KSocketUDP.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {2300, "KNetObjectEthernetUDP(): error opening socket\n \t(KNETOBJECTETHERNETUDP_OPENING_SOCKET)", 0},
    {2301, "KNetObjectEthernetUDP::Send_interfaceFunction(): Error  \n\t Socket is null. (KNETOBJECTETHERNETUDP_SEND_INTERFACEFUNCTION_NOSOCKET)", 1},
    {2302, "KNetObjectEthernetUDP::Receive_interfaceFunction(): Error  \n\t Socket is null. (KNETOBJECTETHERNETUDP_RECEIVE_INTERFACEFUNCTION_NOSOCKET)", 1},
    {2303, "KNetObjectEthernetUDP::JoinMulticastGroup(): Error \n\t (KNETOBJECTETHERNETUDP_JOINMULTICASTGROUP)", 0},
    {2304, "KNetObjectEthernetUDP::LeaveMulticastGroup(): Error \n\t (KNETOBJECTETHERNETUDP_LEAVEMULTICASTGROUP)", 0},
};

const int kSendInterfacePoint = 1;
const int kReceiveInterfacePoint = 2;

const uint32_t kReceiveTimeout = 2000;
const uint32_t kSendTimeout = 1000;

const int kNotImplemented = 1;

}

KNetObjectEthernetUDP::KNetObjectEthernetUDP(int32_t sendBufferSize, int32_t maximumMessageLength,
                                             const std::string& address, uint16_t port, uint16_t localPort,
                                             bool nonBlocking, bool minimumLatency, int32_t waitSeconds,
                                             int32_t waitMicroseconds)
    : KNetObjectEthernetUDP(sendBufferSize, maximumMessageLength, address, port, std::string(), localPort, nonBlocking,
                            minimumLatency, waitSeconds, waitMicroseconds)
{
}

KNetObjectEthernetUDP::KNetObjectEthernetUDP(int32_t sendBufferSize, int32_t maximumMessageLength,
                                             const std::string& address, uint16_t port,
                                             const std::string& localAddress, uint16_t localPort, bool nonBlocking,
                                             bool minimumLatency, int32_t waitSeconds, int32_t waitMicroseconds)
    : KNetObjectEthernet(sendBufferSize, maximumMessageLength, address.c_str(), port, nonBlocking, minimumLatency,
                         waitSeconds, waitMicroseconds, kReceiveTimeout, kSendTimeout)
{
    KLogger::RegisterTimingPointName(kClassNumber, kSendInterfacePoint, "Send_interfaceFunction()");
    KLogger::RegisterTimingPointName(kClassNumber, kReceiveInterfacePoint, "Receive_interfaceFunction()");
    K_LOG_CONSTRUCTION(kClassNumber, "KNetObjectEthernetUDP");

    socket_ = std::make_unique<KSocketUDP>();
    // Latency is tried only once the socket is open. If either step fails, 2300 goes above the
    // cause in the error tree and the null socket makes IsOpen false.
    if (KNetSystem::OpenDatagramAt(*socket_, localAddress, localPort, nonBlocking) != 0
        || (minimumLatency && KNetSystem::SetMinimumLatency(*socket_) != 0)) {
        socket_.reset();
        K_CASCADE_ERROR(kErrorOpening);
    }
}

KNetObjectEthernetUDP::~KNetObjectEthernetUDP()
{
    if (socket_)
        KNetSystem::Close(*socket_);
    socket_.reset();
    K_LOG_DESTRUCTION(kClassNumber);
}

KSocket* KNetObjectEthernetUDP::GetSocket() const
{
    return socket_.get();
}

int KNetObjectEthernetUDP::WaitForIncomingData(bool& ready)
{
    ready = false;
    return K_ROOT_ERROR(kNotImplemented);
}

bool KNetObjectEthernetUDP::WaitForInput(int milliseconds)
{
    if (!socket_)
        return false;
    const int wait = milliseconds > 0 ? milliseconds : 0;
    // WaitForDatagram gives 1 for a datagram, 0 for a time-out and -1 for a failure, so true
    // covers the time-out too and the receive may still find nothing. A wait of 2250 ms is passed
    // as 2 seconds and 250000 microseconds.
    return KNetSystem::WaitForDatagram(*socket_, wait / 1000, wait % 1000 * 1000) >= 0;
}

int KNetObjectEthernetUDP::Send_interfaceFunction(const uint8_t* data, int length, int& sent)
{
    KLogTimingPoint(kClassNumber, kSendInterfacePoint, length, this);
    sent = 0;
    if (!socket_)
        return K_ROOT_ERROR(kErrorSendNoSocket);
    // Address and port are read at each call, so SetAddress and SetPort act from the next datagram
    // on. port_ has to lie within 0 to 65535, since the cast keeps just its low 16 bits.
    return KNetSystem::SendDatagram(*socket_, data, length, address_.c_str(), static_cast<uint16_t>(port_), sent);
}

int KNetObjectEthernetUDP::Receive_interfaceFunction(uint8_t* buffer, int length, int& received)
{
    received = 0;
    if (!socket_)
        return K_ROOT_ERROR(kErrorReceiveNoSocket);
    // The sender fields are handed over by reference and describe one datagram at a time, so a
    // caller that needs the sender must fetch it before the next read.
    return KNetSystem::ReceiveDatagram(*socket_, buffer, length, senderAddress_, senderPort_, received);
}

int KNetObjectEthernetUDP::JoinMulticastGroup(const std::string& group, const std::string& interfaceAddress)
{
    // Both failures return 2303. Without a socket it is the root of the error tree; when the
    // socket refuses, it stands above the entry for the cause, which tells the two apart.
    if (!socket_)
        return K_ROOT_ERROR(kErrorJoinMulticastGroup);
    if (socket_->JoinMulticastGroup(group.c_str(), interfaceAddress.c_str()) != 0)
        return K_CASCADE_ERROR(kErrorJoinMulticastGroup);
    return 0;
}

int KNetObjectEthernetUDP::LeaveMulticastGroup(const std::string& group)
{
    if (!socket_)
        return K_ROOT_ERROR(kErrorLeaveMulticastGroup);
    // As with joining, one code, here 2304, stands for both failures.
    if (socket_->LeaveMulticastGroup(group.c_str()) != 0)
        return K_CASCADE_ERROR(kErrorLeaveMulticastGroup);
    return 0;
}
