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

// Makes the socket interface usable for the process: on Windows starts the socket library,
// version 2.2; on Linux, when asked, makes writes on a connection the peer has closed fail
// instead of ending the process. 0, or the KSocket code of the failure (4100 to 4107).
// Every start that succeeded is ended by one KSocketSystemCleanup.
int KSocketSystemStartup(bool ignoreBrokenPipe);
void KSocketSystemCleanup();

// Waits up to the time-out until the descriptor is readable (or writable), as select does for
// one descriptor: -1 on failure, 0 on time-out, 1 when ready. Any descriptor number works.
int KSocketSystemWait(int descriptor, bool forWriting, int seconds, int microseconds);

// Waiting for writing also ends when a connect in progress has failed.

// The receive buffer that SetBigReceiveBuffer asks for: 65535 bytes on Linux, 131070 on
// Windows.
int KSocketSystemBigReceiveBuffer();

// Prepares a new datagram socket for its bind: on Windows the address may be reused (several
// programs of one host listen on one port), on Linux nothing is set. 0, or -1 on failure.
int KSocketSystemPrepareDatagramBind(int descriptor);

// The socket code after which a datagram receive is simply tried again: an interrupted call
// (4000) on Linux; on Windows a reset (4024), the echo of an earlier datagram that found no
// receiver.
int KSocketSystemDatagramRetryCode();

// Whether the last failed connect goes on in the background.
bool IsConnectInProgress();

#endif
