#ifndef KSOCKETLAYERSYSTEM_H
#define KSOCKETLAYERSYSTEM_H

// The seam between the socket layer and the platform. The layer uses the BSD socket calls that
// both platforms have (socket, bind, listen, accept, connect, send, recv, sendto, recvfrom,
// setsockopt, getsockopt); what differs is declared here, one file per platform.

#include "api/net/KSocketLayer.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

// The calling thread's last socket error as a Windows socket error number.
int KSocketLayerSystemError();

// Starts the platform's socket library where it has one; false when it could not be started.
bool KSocketLayerStartup();

// 0, or -1 with the error left for KSocketLayerSystemError.
int KSocketLayerClose(KSocketHandle socket);
int KSocketLayerSetNonBlocking(KSocketHandle socket);

// Flags of every send: no signal when the peer has gone.
int KSocketLayerSendFlags();

// One receive that never waits: the count, 0 when the peer closed, or -1 with the error left
// for KSocketLayerSystemError (would-block when nothing has arrived).
int KSocketLayerRecvNoWait(KSocketHandle socket, char* buffer, int size);

// Waits for the socket to become readable, or writable: 1, 0 after the time-out, or -1 (at once
// for a socket that is not one, as kNoSocket).
int KSocketLayerWaitReadable(KSocketHandle socket, int seconds, int microseconds);
int KSocketLayerWaitWritable(KSocketHandle socket, int seconds, int microseconds);

// One send on a blocking socket that takes what fits and never waits: the count, or -1 with the
// error left for KSocketLayerSystemError (would-block when nothing fits). No signal when the peer
// has gone.
int KSocketLayerSendNoWait(KSocketHandle socket, const char* data, int length);

// Ends the sending side: 0, or -1 with the error left for KSocketLayerSystemError.
int KSocketLayerShutdownSend(KSocketHandle socket);

// The error the socket holds for its next call (the peer's reset among them), as a Windows
// socket error number, and taken from the socket; 0 when it holds none or cannot be asked.
int KSocketLayerTakePendingError(KSocketHandle socket);

#endif
