#ifndef KSOCKETTCP_H
#define KSOCKETTCP_H

#include "socket/KSocket.h"

#include <cstdint>

// A stream socket: a client connection with a connect time-out, a server that waits for one
// client, an accept for further clients, single send and receive calls and a wait for data.
// Ports are in host order; time-outs are seconds and microseconds, as select takes them.
// Send and receive make exactly one system call each; retrying is the caller's business.
class KSocketTCP : public KSocket {
public:
    static const int kClassNumber = 42;

    KSocketTCP();
    ~KSocketTCP() override = default;

    // Connects to a dotted IPv4 address within the time-out and leaves the socket
    // non-blocking; 0, 4202, 4203 (already open) or 4210 (time-out, the socket stays open).
    int OpenClientSocket(const char* address, uint16_t port, int seconds, int microseconds);

    // A listening socket on the port of every local address; 0, 4204 or 4205 (already open).
    int OpenServerSocket(uint16_t port, int backlog);

    // Listens, waits for one client within the time-out and keeps only that connection;
    // 0, 4200 or 4201 (time-out, the listening socket stays open).
    int OpenServerSocketAndConnect(uint16_t port, int seconds, int microseconds);

    // On a listening socket: a new socket for the next client, owned by the caller, or null
    // when none came within the time-out; 0 or 4206.
    int AcceptConnection(KSocketTCP** client, int seconds, int microseconds);

    // One send or receive call; 0, 4051 (would block, no error entry) or 4207 (4208).
    // A receive of 0 bytes means the peer closed the connection in order.
    int Send(const void* data, int length, int* sent);
    int Receive(void* buffer, int length, int* received);

    // Whether the socket becomes readable within the time-out; a time-out is no error.
    int WaitForIncomingData(bool* ready, int seconds, int microseconds);
};

#endif
