// The network objects' sockets through the socket classes, in the builds that use them.

#include "net/KNetVariant.h"

#if !K_NET_THROUGH_SOCKET_LAYER

#include "net/KNetSystem.h"

#include "socket/KSocketError.h"
#include "socket/KSocketSystem.h"
#include "socket/KSocketTCP.h"
#include "socket/KSocketUDP.h"

// Opens the connection within the given time-out, then brings the socket to the mode the caller
// asked for; the first code that is not 0 goes back unchanged.
int KNetSystem::OpenStreamClient(KSocketTCP& socket, const char* address, uint16_t port, int seconds,
                                 int microseconds, bool nonBlocking)
{
    // The connect leaves the socket non-blocking.
    const int opened = socket.OpenClientSocket(address, port, seconds, microseconds);
    // A failed connect returns its own code before any change of mode, and a non-blocking caller
    // already has the mode it wants.
    if (opened != 0 || nonBlocking)
        return opened;
    return socket.SetBlocking();
}

int KNetSystem::OpenStreamServer(KSocketTCP& socket, uint16_t port, int seconds, int microseconds, bool nonBlocking)
{
    const int opened = socket.OpenServerSocketAndConnect(port, seconds, microseconds);
    // The test is the reverse of OpenStreamClient's: a blocking caller gets the socket as the open
    // left it, and only a non-blocking one needs a further step.
    if (opened != 0 || !nonBlocking)
        return opened;
    return socket.SetNonBlocking();
}

int KNetSystem::SetNonBlocking(KSocket& socket)
{
    return socket.SetNonBlocking();
}

int KNetSystem::SetMinimumLatency(KSocket& socket)
{
    return socket.SetMinimumLatency();
}

int KNetSystem::WaitForIncomingData(KSocketTCP& socket, bool& ready, int seconds, int microseconds)
{
    // The return value is the error code alone; whether data has arrived comes back through ready.
    return socket.WaitForIncomingData(&ready, seconds, microseconds);
}

int KNetSystem::Send(KSocketTCP& socket, const uint8_t* data, int length, int& sent)
{
    return socket.Send(data, length, &sent);
}

int KNetSystem::Receive(KSocketTCP& socket, uint8_t* buffer, int length, int& received)
{
    return socket.Receive(buffer, length, &received);
}

// The socket classes receive in the socket's own mode: whether something has arrived is asked
// first, without waiting.
int KNetSystem::ReceiveWithoutWaiting(KSocketTCP& socket, uint8_t* buffer, int length, int& received)
{
    // Cleared first, so that both early returns below report no bytes.
    received = 0;
    bool ready = false;
    // A time-out of 0 seconds and 0 microseconds makes this a poll.
    const int waited = socket.WaitForIncomingData(&ready, 0, 0);
    if (waited != 0)
        return waited;
    if (!ready) {
        // Nothing having arrived counts as an error code here, kept as the socket's last error
        // too, so that the return value and the stored error agree.
        socket.SetLastError(kSocketErrorWouldBlock);
        return kSocketErrorWouldBlock;
    }
    // Reached only once the wait has reported data, so a blocking socket is not asked to receive
    // while nothing is there.
    return socket.Receive(buffer, length, &received);
}

int KNetSystem::WaitForDatagram(KSocketUDP& socket, int seconds, int microseconds)
{
    // There is no ready flag here: the result of the wait goes back unchanged and is not stored as
    // the socket's last error here.
    return KSocketSystemWait(socket.GetDescriptor(), false, seconds, microseconds);
}

int KNetSystem::OpenDatagram(KSocketUDP& socket, uint16_t port, bool nonBlocking)
{
    return OpenDatagramAt(socket, std::string(), port, nonBlocking);
}

int KNetSystem::OpenDatagramAt(KSocketUDP& socket, const std::string& localAddress, uint16_t port, bool nonBlocking)
{
    const int opened = socket.Open(port, localAddress);
    // The mode is changed only on a socket that opened; a failed open returns its code first.
    if (opened != 0 || !nonBlocking)
        return opened;
    return socket.SetNonBlocking();
}

int KNetSystem::SendDatagram(KSocketUDP& socket, const uint8_t* data, int length, const char* address, uint16_t port,
                             int& sent)
{
    return socket.Send(data, length, address, port, &sent);
}

int KNetSystem::ReceiveDatagram(KSocketUDP& socket, uint8_t* buffer, int length, std::string& senderAddress,
                                int& senderPort, int& received)
{
    return socket.Receive(buffer, length, senderAddress, &senderPort, &received);
}

void KNetSystem::Close(KSocket& socket)
{
    socket.Close();
}

#endif
