#ifndef KNETSYSTEM_H
#define KNETSYSTEM_H

#include <cstdint>
#include <string>

class KSocket;
class KSocketTCP;
class KSocketUDP;

// How the TCP and UDP network objects reach the system. Either way their sockets are KSocketTCP
// and KSocketUDP objects, which hold the descriptors and the last errors; what differs per build
// (net/KNetVariant.h) is what opens, configures, uses and closes them: the socket classes
// themselves (KNetSystemSockets.cpp), or the client API's own socket layer of plain functions
// (KNetSystemSocketLayer.cpp).
//
// Every failure leaves the calling thread's error tree with a socket error code (KSocketError.h)
// at its root: through the socket classes with the socket operation's code above it, through
// the layer with the layer's text of the error as the root's details. Each operation returns 0
// or the code of the top entry, except that a send or receive that would block returns 4051
// and adds no entry. A socket that a failure closed is kept without a descriptor.
namespace KNetSystem {

// A stream connected to the dotted address, blocking or not as asked.
int OpenStreamClient(KSocketTCP& socket, const char* address, uint16_t port, int seconds, int microseconds,
                     bool nonBlocking);

// The stream of the first client that connects to the local port within the time-out; no
// listening socket remains.
int OpenStreamServer(KSocketTCP& socket, uint16_t port, int seconds, int microseconds, bool nonBlocking);

int SetNonBlocking(KSocket& socket);
int SetMinimumLatency(KSocket& socket);

// Whether the stream becomes readable within the time-out; a time-out is no error.
int WaitForIncomingData(KSocketTCP& socket, bool& ready, int seconds, int microseconds);

// One send or receive call; a receive of 0 bytes means that the peer closed the connection.
int Send(KSocketTCP& socket, const uint8_t* data, int length, int& sent);
int Receive(KSocketTCP& socket, uint8_t* buffer, int length, int& received);

// A receive that takes what has arrived and never waits, also on a blocking socket: 4051 when
// nothing has arrived.
int ReceiveWithoutWaiting(KSocketTCP& socket, uint8_t* buffer, int length, int& received);

// A datagram socket bound to the local port of every local address (0: any free port).
int OpenDatagram(KSocketUDP& socket, uint16_t port, bool nonBlocking);

// The same on one local address only (empty: every local address). The client API's socket
// layer binds every address and refuses a single one with code 1.
int OpenDatagramAt(KSocketUDP& socket, const std::string& localAddress, uint16_t port, bool nonBlocking);

// One datagram to the dotted address (through the socket classes, one to a group address out of
// every local interface).
int SendDatagram(KSocketUDP& socket, const uint8_t* data, int length, const char* address, uint16_t port, int& sent);

// Waits up to the time-out until a datagram can be read: 1 when one can, 0 on time-out, -1 when
// the wait failed, which adds no entry (the receive that follows says why).
int WaitForDatagram(KSocketUDP& socket, int seconds, int microseconds);

// One datagram of at most length bytes and its sender.
int ReceiveDatagram(KSocketUDP& socket, uint8_t* buffer, int length, std::string& senderAddress, int& senderPort,
                    int& received);

// Closes the descriptor; the socket object stays, without one.
void Close(KSocket& socket);

}

#endif
