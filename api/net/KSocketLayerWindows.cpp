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

int KSocketLayerWaitReadable(KSocketHandle socket, int seconds, int microseconds)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(socket), &readable);
    timeval timeout {seconds, microseconds};
    const int ready = select(0, &readable, nullptr, nullptr, &timeout);
    return ready == SOCKET_ERROR ? -1 : ready;
}
