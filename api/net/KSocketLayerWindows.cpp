// The Windows socket library's side of the socket layer, for the Windows build.

#include "api/net/KSocketLayerSystem.h"

int KSocketLayerSystemError()
{
    return WSAGetLastError();
}

bool KSocketLayerStartup()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
        WSACleanup();
        return false;
    }
    return true;
}

int KSocketLayerClose(KSocketHandle socket)
{
    return closesocket(static_cast<SOCKET>(socket)) == 0 ? 0 : -1;
}

int KSocketLayerSetNonBlocking(KSocketHandle socket)
{
    u_long on = 1;
    return ioctlsocket(static_cast<SOCKET>(socket), FIONBIO, &on) == 0 ? 0 : -1;
}

int KSocketLayerSendFlags()
{
    return 0;
}

int KSocketLayerRecvNoWait(KSocketHandle socket, char* buffer, int size)
{
    // Without a flag for one call, the bytes that have arrived are asked for first; none
    // pending on a socket that is readable means that the peer closed (or reset), and the
    // receive then says which.
    const SOCKET handle = static_cast<SOCKET>(socket);
    u_long pending = 0;
    if (ioctlsocket(handle, FIONREAD, &pending) != 0)
        return -1;
    if (pending == 0) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(handle, &readable);
        timeval none {0, 0};
        const int ready = select(0, &readable, nullptr, nullptr, &none);
        if (ready == SOCKET_ERROR)
            return -1;
        if (ready == 0) {
            WSASetLastError(WSAEWOULDBLOCK);
            return -1;
        }
    }
    return recv(handle, buffer, size, 0);
}

namespace {

// Waits until the socket is readable (or, when writing, writable).
int WaitForSelect(KSocketHandle socket, bool writing, int seconds, int microseconds)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<SOCKET>(socket), &set);
    timeval timeout {seconds, microseconds};
    const int ready = writing ? select(0, nullptr, &set, nullptr, &timeout) : select(0, &set, nullptr, nullptr, &timeout);
    return ready == SOCKET_ERROR ? -1 : ready;
}

}

int KSocketLayerWaitReadable(KSocketHandle socket, int seconds, int microseconds)
{
    return WaitForSelect(socket, false, seconds, microseconds);
}

int KSocketLayerWaitWritable(KSocketHandle socket, int seconds, int microseconds)
{
    return WaitForSelect(socket, true, seconds, microseconds);
}

int KSocketLayerSendNoWait(KSocketHandle socket, const char* data, int length)
{
    // Without a flag for one call, the socket is non-blocking for the send alone; its error is
    // kept across the switch back.
    const SOCKET handle = static_cast<SOCKET>(socket);
    u_long on = 1;
    if (ioctlsocket(handle, FIONBIO, &on) != 0)
        return -1;
    const int count = send(handle, data, length, 0);
    const int error = WSAGetLastError();
    u_long off = 0;
    ioctlsocket(handle, FIONBIO, &off);
    WSASetLastError(error);
    return count;
}

int KSocketLayerShutdownSend(KSocketHandle socket)
{
    return shutdown(static_cast<SOCKET>(socket), SD_SEND) == 0 ? 0 : -1;
}

int KSocketLayerTakePendingError(KSocketHandle socket)
{
    int pending = 0;
    int length = sizeof pending;
    if (getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) != 0)
        return 0;
    return pending;
}
