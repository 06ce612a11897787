#ifndef KSOCKETLOCALDGRAMCONNECTED_H
#define KSOCKETLOCALDGRAMCONNECTED_H

#include "socket/KSocketLocalDGram.h"

// A local datagram socket bound to its own path and connected to one peer path, so that it
// sends and receives without naming the peer.
class KSocketLocalDGramConnected : public KSocketLocalDGram {
public:
    static const int kClassNumber = 46;

    KSocketLocalDGramConnected() = default;

    // Binds to the own path, connects to the peer and waits until the socket is writable;
    // 0, 4600, or 4601 when the time-out passes first (the socket then stays open).
    int Open(const char* ownPath, const char* peerPath, int seconds, int microseconds);

    // One datagram to or from the connected peer; 0, 4051 (would block, no error entry),
    // 4602 or 4603.
    int Send(const void* data, int length, int* sent);
    int Receive(void* buffer, int capacity, int* received);
};

#endif
