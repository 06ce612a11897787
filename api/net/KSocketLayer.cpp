#include "api/net/KSocketLayer.h"

#include "api/net/KSocketLayerSystem.h"
#include "api/net/KSocketLayerTexts.h"
#include "framework/socket/KSocketSelfConnection.h"

#include <cerrno>

namespace {

const int kReceiveBufferSize = 131070;
const int kWouldBlock = 10035;
const int kInvalidArgument = 10022;
const int kConnectionRefused = 10061;
const int kTimedOut = 10060;

// Per thread, like the error trees: two application threads never share the last error. The
// text is made when it is first asked for: a poll of a connection that has nothing records
// would-block again and again, and nobody reads its text.
struct LastError {
    int number = 0;
    std::string text;
    bool textMade = true;
};

thread_local LastError tLastError;

void Record(int number)
{
    tLastError.number = number;
    tLastError.textMade = false;
}

// Closes a socket that failed half-way; the error already recorded stays the last one.
KSocketHandle Abandon(KSocketHandle socket)
{
    KSocketLayerClose(socket);
    return kNoSocket;
}

// Records the failure of the call just made, then gives the socket up.
KSocketHandle Fail(KSocketHandle socket)
{
    GetWinsockErrorText();
    return socket == kNoSocket ? kNoSocket : Abandon(socket);
}

sockaddr_in MakeAddress(const char* dotted, uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = dotted ? inet_addr(dotted) : htonl(INADDR_ANY);
    return address;
}

int SetIntOption(KSocketHandle socket, int level, int option, int value)
{
    return setsockopt(socket, level, option, reinterpret_cast<const char*>(&value), sizeof value);
}

// Sets the receive buffer and reads it back, as a check that the socket took it.
bool SetReceiveBuffer(KSocketHandle socket)
{
    return AskForReceiveBuffer_Orvane(socket, kReceiveBufferSize) >= 0;
}

// One send or receive call of length bytes: its count, or -1 with the error recorded. A
// negative length is refused before the call.
template <class Call>
int Transfer(int length, Call call)
{
    if (length < 0) {
        Record(kInvalidArgument);
        return -1;
    }
    const int count = call();
    if (count < 0)
        GetWinsockErrorText();
    return count;
}

// A wait of the seam (readable or writable) of at most the milliseconds: 1 when ready; 0 with
// 10060 recorded when the time passed; -1 with the failure recorded.
int WaitWithin(int (*wait)(KSocketHandle, int, int), KSocketHandle socket, int milliseconds)
{
    const int bounded = milliseconds > 0 ? milliseconds : 0;
    const int ready = wait(socket, bounded / 1000, bounded % 1000 * 1000);
    if (ready < 0)
        GetWinsockErrorText();
    else if (ready == 0)
        Record(kTimedOut);
    return ready;
}

// An option whose failure closes the socket: 1, or 0 with the handle set to kNoSocket.
int Configure(KSocketHandle& socket, bool succeeded)
{
    if (succeeded)
        return 1;
    socket = Fail(socket);
    return 0;
}

}

int AskForReceiveBuffer_Orvane(KSocketHandle socket, int bytes)
{
    int size = 0;
    socklen_t length = sizeof size;
    if (SetIntOption(socket, SOL_SOCKET, SO_RCVBUF, bytes) != 0
        || getsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&size), &length) != 0) {
        GetWinsockErrorText();
        return -1;
    }
    return size;
}

KSocketHandle OpenServerSocketTCPStream(uint16_t port)
{
    AcquireWinsock();
    const KSocketHandle listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener == kNoSocket)
        return Fail(kNoSocket);
    const sockaddr_in local = MakeAddress(nullptr, port);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || listen(listener, 1) != 0)
        return Fail(listener);

    // One peer only: the listener goes as soon as it has connected.
    const KSocketHandle accepted = accept(listener, nullptr, nullptr);
    if (accepted == kNoSocket)
        return Fail(listener);
    Abandon(listener);
    if (!SetReceiveBuffer(accepted))
        return Fail(accepted);
    return accepted;
}

KSocketHandle OpenClientSocketTCPStream(const char* address, uint16_t port)
{
    AcquireWinsock();
    const KSocketHandle client = socket(AF_INET, SOCK_STREAM, 0);
    if (client == kNoSocket)
        return Fail(kNoSocket);
    const sockaddr_in peer = MakeAddress(address ? address : "", port);
    if (connect(client, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 && !IsWouldBlockError())
        return Fail(client);
    // Nobody listened: the connect fails as a refused one, and a caller retries as it would.
    if (KSocketResetIfConnectedToItself(client)) {
        Record(kConnectionRefused);
        return Abandon(client);
    }
    if (!SetReceiveBuffer(client))
        return Fail(client);
    return client;
}

int SetTcpNoDelay(KSocketHandle& socket)
{
    return Configure(socket, SetIntOption(socket, IPPROTO_TCP, TCP_NODELAY, 1) == 0);
}

int SetNonBlocking(KSocketHandle& socket)
{
    return Configure(socket, KSocketLayerSetNonBlocking(socket) == 0);
}

int Send_Orvane(KSocketHandle socket, const void* data, int length)
{
    return Transfer(length, [&] {
        return static_cast<int>(send(socket, static_cast<const char*>(data), length, KSocketLayerSendFlags()));
    });
}

int Recv_Orvane(KSocketHandle socket, void* buffer, int size)
{
    return Transfer(size, [&] { return static_cast<int>(recv(socket, static_cast<char*>(buffer), size, 0)); });
}

int RecvNoWait_Orvane(KSocketHandle socket, void* buffer, int size)
{
    return Transfer(size, [&] { return KSocketLayerRecvNoWait(socket, static_cast<char*>(buffer), size); });
}

int WaitForIncomingData_Orvane(KSocketHandle socket, int seconds, int microseconds)
{
    const int ready = KSocketLayerWaitReadable(socket, seconds, microseconds);
    if (ready < 0)
        GetWinsockErrorText();
    return ready;
}

int RecvWithin_Orvane(KSocketHandle socket, void* buffer, int size, int milliseconds)
{
    if (size < 0) {
        Record(kInvalidArgument);
        return -1;
    }
    if (WaitWithin(KSocketLayerWaitReadable, socket, milliseconds) <= 0)
        return -1;
    return Recv_Orvane(socket, buffer, size);
}

int SendWithin_Orvane(KSocketHandle socket, const void* data, int length, int milliseconds)
{
    if (length < 0) {
        Record(kInvalidArgument);
        return -1;
    }
    // Room may be taken by the time the send comes (it then would block): the wait begins anew.
    for (;;) {
        if (WaitWithin(KSocketLayerWaitWritable, socket, milliseconds) <= 0)
            return -1;
        const int count = KSocketLayerSendNoWait(socket, static_cast<const char*>(data), length);
        if (count >= 0)
            return count;
        GetWinsockErrorText();
        if (!IsWouldBlockError())
            return -1;
    }
}

int ShutdownSend_Orvane(KSocketHandle socket)
{
    if (KSocketLayerShutdownSend(socket) == 0)
        return 0;
    GetWinsockErrorText();
    // A reset of the peer's that came first has ended the connection, and the shutdown says no
    // more than that it is not connected: the reset, which the socket still holds, is what
    // happened.
    const int pending = KSocketLayerTakePendingError(socket);
    if (pending != 0)
        Record(pending);
    return -1;
}

KSocketHandle OpenSocketUDP_Orvane(bool nonBlocking, uint16_t port)
{
    AcquireWinsock();
    KSocketHandle datagrams = socket(AF_INET, SOCK_DGRAM, 0);
    if (datagrams == kNoSocket)
        return Fail(kNoSocket);
    // The option is an int: the system refuses a one-byte value.
    const sockaddr_in local = MakeAddress(nullptr, port);
    if (SetIntOption(datagrams, SOL_SOCKET, SO_REUSEADDR, 1) != 0
        || bind(datagrams, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return Fail(datagrams);
    if (nonBlocking && KSocketLayerSetNonBlocking(datagrams) != 0)
        return Fail(datagrams);
    return datagrams;
}

int SendDatagram_Orvane(KSocketHandle socket, const void* data, int length, const char* address, uint16_t port)
{
    return Transfer(length, [&] {
        const sockaddr_in peer = MakeAddress(address ? address : "", port);
        return static_cast<int>(sendto(socket, static_cast<const char*>(data), length, KSocketLayerSendFlags(),
                                       reinterpret_cast<const sockaddr*>(&peer), sizeof peer));
    });
}

int RecvDatagram_Orvane(KSocketHandle socket, void* buffer, int size, std::string& senderAddress, uint16_t& senderPort)
{
    if (size < 0) {
        Record(kInvalidArgument);
        return -1;
    }
    sockaddr_in sender {};
    socklen_t length = sizeof sender;
    const int received = static_cast<int>(
        recvfrom(socket, static_cast<char*>(buffer), size, 0, reinterpret_cast<sockaddr*>(&sender), &length));
    if (received < 0) {
        GetWinsockErrorText();
        return received;
    }
    // The text goes into the caller's storage, not a buffer shared by every caller.
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sender.sin_addr, dotted, sizeof dotted);
    senderAddress = dotted;
    senderPort = ntohs(sender.sin_port);
    return received;
}

void CloseSocket(KSocketHandle& socket)
{
    if (socket == kNoSocket)
        return;
    if (KSocketLayerClose(socket) != 0)
        GetWinsockErrorText();
    socket = kNoSocket;
}

void AcquireWinsock()
{
    KSocketLayerStartup();
}

bool IsWouldBlockError()
{
    return KSocketLayerSystemError() == kWouldBlock;
}

void GetWinsockErrorText()
{
    Record(KSocketLayerSystemError());
}

int GetLastSocketError()
{
    return tLastError.number;
}

const char* GetLastSocketErrorText()
{
    if (!tLastError.textMade) {
        // Making the text must not change the error that a caller may still ask about.
        const int saved = errno;
        tLastError.text = KSocketLayerErrorText(tLastError.number);
        tLastError.textMade = true;
        errno = saved;
    }
    return tLastError.text.c_str();
}
