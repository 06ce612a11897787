#ifndef KSOCKETSELFCONNECTION_H
#define KSOCKETSELFCONNECTION_H

// A connect on this host to a port of the ephemeral range where nothing listens can end with
// the socket connected to itself: the system gave it that very port as its own (a simultaneous
// open with itself). It would then take its own messages for the peer's. The framework's and
// the client API's sockets, POSIX descriptors or Windows SOCKETs, and the test peers check
// their connects with this one function; it needs nothing but the system's socket headers.

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

// Whether a connected socket's own address and port are its peer's. Such a socket is set to be
// reset when closed, so that the port is free at once for the server that is to listen there.
// A connect still in progress is not connected to anything yet.
template <class Socket>
bool KSocketResetIfConnectedToItself(Socket socket)
{
    sockaddr_in own {};
    sockaddr_in peer {};
    socklen_t ownSize = sizeof own;
    socklen_t peerSize = sizeof peer;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&own), &ownSize) != 0
        || getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0
        || own.sin_port != peer.sin_port || own.sin_addr.s_addr != peer.sin_addr.s_addr)
        return false;
    const linger reset {1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
    return true;
}

#endif
