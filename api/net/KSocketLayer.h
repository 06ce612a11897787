#ifndef KSOCKETLAYER_H
#define KSOCKETLAYER_H

// The client API's own socket layer: plain functions through which the whole library reaches
// the network (its network objects and its file-transfer socket). It keeps no objects: a
// socket is the platform's handle.
//
// A failed call records the calling thread's last socket error as a Windows socket error
// number (10061 for a refused connect, ...), on every platform, together with its text
// ("Windows socket error 10061 (WSAECONNREFUSED)\n \t Connection refused."); the caller turns
// them into its own error codes. Both are kept per thread, as the error trees are.
//
// The layer lives inside other programs and leaves their signal dispositions alone: a send on
// a connection the peer has dropped fails with an error instead of raising SIGPIPE.
//
// The Linux calls are in KSocketLayerPosix.cpp, the Windows calls in KSocketLayerWindows.cpp.

#include <cstdint>
#include <string>

#if defined(_WIN32)
// The Windows socket library's SOCKET, and its INVALID_SOCKET.
using KSocketHandle = std::uintptr_t;
constexpr KSocketHandle kNoSocket = ~static_cast<KSocketHandle>(0);
#else
// A descriptor; 0 is a valid one (a program may have closed its standard input).
using KSocketHandle = int;
constexpr KSocketHandle kNoSocket = -1;
#endif

// Listens on the port of every local address, waits until one peer connects and returns its
// connection (receive buffer 131070 bytes); the listening socket is closed either way.
// kNoSocket on failure.
KSocketHandle OpenServerSocketTCPStream(uint16_t port);

// A blocking connect to the dotted IPv4 address; receive buffer 131070 bytes. kNoSocket on
// failure.
KSocketHandle OpenClientSocketTCPStream(const char* address, uint16_t port);

// Turn Nagle's algorithm off, or switch to non-blocking mode: 1 on success; 0 on failure, and
// then the socket is closed and the handle set to kNoSocket.
int SetTcpNoDelay(KSocketHandle& socket);
int SetNonBlocking(KSocketHandle& socket);

// One send or receive call: the count taken or received (0 from Recv: the peer closed), or -1.
int Send_Orvane(KSocketHandle socket, const void* data, int length);
int Recv_Orvane(KSocketHandle socket, void* buffer, int size);

// One receive call that takes what has arrived and never waits, whatever the socket's mode:
// the count received, 0 when the peer closed, or -1 (10035 when nothing has arrived).
int RecvNoWait_Orvane(KSocketHandle socket, void* buffer, int size);

// Waits for something to read: 1 when there is, 0 after the time-out, -1 on failure (at once
// for kNoSocket).
int WaitForIncomingData_Orvane(KSocketHandle socket, int seconds, int microseconds);

// One receive call on a blocking stream that waits at most the milliseconds for something to
// come: the count received, 0 when the peer closed, or -1 (10060 when nothing came in time).
int RecvWithin_Orvane(KSocketHandle socket, void* buffer, int size, int milliseconds);

// One send call on a blocking stream that waits at most the milliseconds for room and then takes
// what fits without waiting more: the count taken (it may be less than length), or -1 (10060
// when no room came in time).
int SendWithin_Orvane(KSocketHandle socket, const void* data, int length, int milliseconds);

// Ends the sending side of the connection: the peer reads the end of the stream after what was
// sent. 0, or -1; on a connection the peer has reset, with the reset (10054) recorded rather than
// that it is not connected.
int ShutdownSend_Orvane(KSocketHandle socket);

// A datagram socket bound to the port of every local address (several sockets may share it),
// blocking unless asked otherwise. kNoSocket on failure.
KSocketHandle OpenSocketUDP_Orvane(bool nonBlocking, uint16_t port);

// One datagram to the dotted IPv4 address: the count sent, or -1.
int SendDatagram_Orvane(KSocketHandle socket, const void* data, int length, const char* address, uint16_t port);

// One datagram (what does not fit the buffer is lost): the count received, with the sender's
// dotted address and port; or -1, and the sender is left as it was.
int RecvDatagram_Orvane(KSocketHandle socket, void* buffer, int size, std::string& senderAddress,
                        uint16_t& senderPort);

// Asks the system for a receive buffer of that many bytes, which it may cut down (Linux gives a
// process at most its net.core.rmem_max, and counts double what it gives); the size the socket
// has afterwards as the system reports it, or -1 with the error recorded.
int AskForReceiveBuffer_Orvane(KSocketHandle socket, int bytes);

// Closes the socket and sets the handle to kNoSocket; nothing for kNoSocket.
void CloseSocket(KSocketHandle& socket);

// Starts the Windows socket library, version 2.2; nothing elsewhere. Every opening function
// calls it first.
void AcquireWinsock();

// Whether the calling thread's last socket error is 10035 (the call would have blocked).
bool IsWouldBlockError();

// Records the calling thread's last socket error as its last socket error number; its text
// is made from the number when it is asked for.
void GetWinsockErrorText();

// The calling thread's last recorded socket error number and text (0 and empty before any).
// The text stays valid until the thread's next call of the layer.
int GetLastSocketError();
const char* GetLastSocketErrorText();

#endif
