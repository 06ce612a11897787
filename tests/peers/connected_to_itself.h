#ifndef CONNECTED_TO_ITSELF_H
#define CONNECTED_TO_ITSELF_H

// The test peers' check of a connection to oneself, on POSIX and Windows sockets alike (a
// descriptor or a SOCKET): nothing of the framework, as the peers use none of it.

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace framepeer {

// Whether a connected socket's own address and port are its peer's: a connect on loopback to
// a port where nothing listens ends so when the system gives the socket that very port as its
// own. Such a socket is then reset when closed, which frees the port at once.
template <class Socket>
bool ResetIfConnectedToItself(Socket socket)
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

}

#endif
