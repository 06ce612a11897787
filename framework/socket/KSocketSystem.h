#ifndef KSOCKETSYSTEM_H
#define KSOCKETSYSTEM_H

// The seam between the socket classes and the operating system. The classes use the BSD
// socket calls that every platform has (socket, bind, listen, accept, connect, send, recv,
// sendto, recvfrom, setsockopt, getsockopt); what differs between platforms is declared here
// and implemented in a platform file of its own.

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

// The error number of the calling thread's last failed socket call.
int KSocketSystemErrorNumber();
void KSocketSystemSetErrorNumber(int number);

// For a negative length or capacity, which no send or receive call may see: sets the error
// number to "invalid argument" and returns -1, as a refused call would.
int KSocketSystemRefuseLength();

// Closes a descriptor; the error number is kept as it was before the call.
void KSocketSystemClose(int descriptor);

// Sets or clears the descriptor's non-blocking flag; -1 on failure.
int KSocketSystemSetNonBlocking(int descriptor, bool nonBlocking);

// Makes writes on a connection the peer has closed fail instead of ending the process;
// 0, or -1 on failure.
int KSocketSystemIgnoreBrokenPipe();

// Waits up to the time-out until the descriptor is readable (or writable), as select does for
// one descriptor: -1 on failure, 0 on time-out, 1 when ready. Any descriptor number works.
int KSocketSystemWait(int descriptor, bool forWriting, int seconds, int microseconds);

// Whether the last failed connect goes on in the background.
bool IsConnectInProgress();

#endif
