// The network objects' sockets through the client API's socket layer, in the client API's build.
// The layer records each failure as a Windows socket error number and its text; here the
// number becomes the framework's socket error code, so that the network objects' callers see
// the same codes in every build (4024 for a reset connection, ...).

#include "net/KNetVariant.h"

#if K_NET_THROUGH_SOCKET_LAYER

#include "net/KNetSystem.h"

#include "api/net/KSocketLayer.h"
#include "error/KErrorReport.h"
#include "api/net/KSocketLayerError.h"
#include "socket/KSocketError.h"
#include "socket/KSocketTCP.h"
#include "socket/KSocketUDP.h"

namespace {

const int kInterrupted = 10004;

KSocketHandle HandleOf(const KSocket& socket)
{
    return socket.GetDescriptor() == -1 ? kNoSocket : static_cast<KSocketHandle>(socket.GetDescriptor());
}

void Keep(KSocket& socket, KSocketHandle handle)
{
    socket.SetDescriptor(handle == kNoSocket ? -1 : static_cast<int>(handle));
}

// The layer's last error as the root of the tree, kept as the socket's last error.
int Report(KSocket& socket)
{
    const int code = KReportSocketLayerError(__LINE__, &socket);
    socket.SetLastError(code);
    return code;
}

// A send or receive of count bytes: 0 with the count, 4051 without an entry, or the report.
int FinishTransfer(KSocket& socket, int count, int& transferred)
{
    transferred = count < 0 ? 0 : count;
    if (count >= 0)
        return 0;
    if (IsWouldBlockError()) {
        socket.SetLastError(kSocketErrorWouldBlock);
        return kSocketErrorWouldBlock;
    }
    return Report(socket);
}

}

// The layer's connect and accept block: the time-outs have no part in them.
int KNetSystem::OpenStreamClient(KSocketTCP& socket, const char* address, uint16_t port, int, int, bool nonBlocking)
{
    const KSocketHandle handle = OpenClientSocketTCPStream(address, port);
    if (handle == kNoSocket)
        return Report(socket);
    Keep(socket, handle);
    return nonBlocking ? SetNonBlocking(socket) : 0;
}

int KNetSystem::OpenStreamServer(KSocketTCP& socket, uint16_t port, int, int, bool nonBlocking)
{
    const KSocketHandle handle = OpenServerSocketTCPStream(port);
    if (handle == kNoSocket)
        return Report(socket);
    Keep(socket, handle);
    return nonBlocking ? SetNonBlocking(socket) : 0;
}

int KNetSystem::SetNonBlocking(KSocket& socket)
{
    KSocketHandle handle = HandleOf(socket);
    if (::SetNonBlocking(handle) == 1)
        return 0;
    Keep(socket, handle);
    return Report(socket);
}

int KNetSystem::SetMinimumLatency(KSocket& socket)
{
    KSocketHandle handle = HandleOf(socket);
    if (SetTcpNoDelay(handle) == 1)
        return 0;
    Keep(socket, handle);
    return Report(socket);
}

int KNetSystem::WaitForIncomingData(KSocketTCP& socket, bool& ready, int seconds, int microseconds)
{
    const int count = WaitForIncomingData_Orvane(HandleOf(socket), seconds, microseconds);
    ready = count > 0;
    return count < 0 ? Report(socket) : 0;
}

int KNetSystem::Send(KSocketTCP& socket, const uint8_t* data, int length, int& sent)
{
    return FinishTransfer(socket, Send_Orvane(HandleOf(socket), data, length), sent);
}

int KNetSystem::Receive(KSocketTCP& socket, uint8_t* buffer, int length, int& received)
{
    return FinishTransfer(socket, Recv_Orvane(HandleOf(socket), buffer, length), received);
}

int KNetSystem::ReceiveWithoutWaiting(KSocketTCP& socket, uint8_t* buffer, int length, int& received)
{
    return FinishTransfer(socket, RecvNoWait_Orvane(HandleOf(socket), buffer, length), received);
}

int KNetSystem::WaitForDatagram(KSocketUDP& socket, int seconds, int microseconds)
{
    return WaitForIncomingData_Orvane(HandleOf(socket), seconds, microseconds);
}

int KNetSystem::OpenDatagram(KSocketUDP& socket, uint16_t port, bool nonBlocking)
{
    const KSocketHandle handle = OpenSocketUDP_Orvane(nonBlocking, port);
    if (handle == kNoSocket)
        return Report(socket);
    Keep(socket, handle);
    return 0;
}

int KNetSystem::OpenDatagramAt(KSocketUDP& socket, const std::string& localAddress, uint16_t port, bool nonBlocking)
{
    if (!localAddress.empty())
        return KReportRoot(1, __LINE__, &socket);
    return OpenDatagram(socket, port, nonBlocking);
}

int KNetSystem::SendDatagram(KSocketUDP& socket, const uint8_t* data, int length, const char* address, uint16_t port,
                             int& sent)
{
    return FinishTransfer(socket, SendDatagram_Orvane(HandleOf(socket), data, length, address, port), sent);
}

int KNetSystem::ReceiveDatagram(KSocketUDP& socket, uint8_t* buffer, int length, std::string& senderAddress,
                                int& senderPort, int& received)
{
    int count = 0;
    uint16_t port = 0;
    do {
        count = RecvDatagram_Orvane(HandleOf(socket), buffer, length, senderAddress, port);
    } while (count < 0 && GetLastSocketError() == kInterrupted);
    if (count >= 0)
        senderPort = port;
    return FinishTransfer(socket, count, received);
}

void KNetSystem::Close(KSocket& socket)
{
    KSocketHandle handle = HandleOf(socket);
    CloseSocket(handle);
    Keep(socket, handle);
}

#endif
