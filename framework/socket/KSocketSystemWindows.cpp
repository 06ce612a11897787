// The Windows socket library's side of the socket classes (Windows sockets 2.2).

#include "socket/KSocketSystem.h"

#include "socket/KSocketError.h"

namespace {

const int kWrongLibraryVersion = 4106;

}

// The Windows build has no event log: an unknown number is only 4048.
int SocketErrorToT850Error(int number)
{
    return WsaErrorToT850Error(number);
}

int SocketErrorToT850Error()
{
    return WsaErrorToT850Error(WSAGetLastError());
}

int KSocketSystemErrorNumber()
{
    return WSAGetLastError();
}

void KSocketSystemSetErrorNumber(int number)
{
    WSASetLastError(number);
}

int KSocketSystemRefuseLength()
{
    WSASetLastError(WSAEINVAL);
    return -1;
}

void KSocketSystemClose(int descriptor)
{
    const int saved = WSAGetLastError();
    closesocket(static_cast<SOCKET>(descriptor));
    WSASetLastError(saved);
}

int KSocketSystemSetNonBlocking(int descriptor, bool nonBlocking)
{
    u_long mode = nonBlocking ? 1 : 0;
    return ioctlsocket(static_cast<SOCKET>(descriptor), FIONBIO, &mode) == 0 ? 0 : -1;
}

int KSocketSystemStartup(bool)
{
    // Windows has no SIGPIPE: a send on a dropped connection fails with an error anyway.
    WSADATA data;
    const int started = WSAStartup(MAKEWORD(2, 2), &data);
    if (started != 0)
        return WsaStartupErrorToT850Error(started);
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
        WSACleanup();
        return kWrongLibraryVersion;
    }
    return 0;
}

void KSocketSystemCleanup()
{
    WSACleanup();
}

int KSocketSystemWait(int descriptor, bool forWriting, int seconds, int microseconds)
{
    // A Windows set holds socket handles, not small numbers, so any socket fits. A connect in
    // progress that fails shows in the exception set, never as writable, so a wait for writing
    // watches both: the caller then reads the socket's pending error.
    if (descriptor < 0) {
        WSASetLastError(WSAENOTSOCK);
        return -1;
    }
    const SOCKET socket = static_cast<SOCKET>(descriptor);
    fd_set watched;
    fd_set failed;
    FD_ZERO(&watched);
    FD_ZERO(&failed);
    FD_SET(socket, &watched);
    FD_SET(socket, &failed);
    // Microseconds of a second or more carry over into the seconds, as select takes them.
    timeval timeout {static_cast<long>(seconds + microseconds / 1000000), static_cast<long>(microseconds % 1000000)};
    const int ready = select(0, forWriting ? nullptr : &watched, forWriting ? &watched : nullptr,
                             forWriting ? &failed : nullptr, &timeout);
    if (ready == SOCKET_ERROR)
        return -1;
    return ready > 0 ? 1 : 0;
}

int KSocketSystemBigReceiveBuffer()
{
    return 131070;
}

int KSocketSystemPrepareDatagramBind(int descriptor)
{
    const BOOL reuse = TRUE;
    return setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
                      sizeof reuse) == 0
               ? 0
               : -1;
}

int KSocketSystemDatagramRetryCode()
{
    const int kConnectionReset = 4024;
    return kConnectionReset;
}

bool IsConnectInProgress()
{
    // A non-blocking connect that goes on in the background says it would block.
    return WSAGetLastError() == WSAEWOULDBLOCK;
}
