#ifndef KSOCKETSET_H
#define KSOCKETSET_H

#include "util/KTimeStamp.h"

#include <cstdint>
#include <vector>

class KNetObjectEthernet;
class KSocket;
class KSocketHandler;

// Watches several sockets with one select call and hands each readable one to the handler
// registered for it. The set owns neither sockets nor handlers. The dispatch starts where the
// last one left off after a failing handler, so one failing socket cannot keep the others
// waiting; after a full dispatch the first socket visited stays the same.
//
// Only descriptors 0 to 1023 fit the select call; a wait over a socket with any other
// descriptor (one closed after it was inserted, say) is refused.
class KSocketSet {
public:
    static const int kClassNumber = 47;

    KSocketSet();
    ~KSocketSet();
    KSocketSet(const KSocketSet&) = delete;
    KSocketSet& operator=(const KSocketSet&) = delete;

    // Adds the socket with its handler, or gives a socket already in the set the new handler;
    // 0, or 4700 for a null socket. The descriptor is taken from the socket now. A null handler
    // is kept, and its socket is never dispatched.
    int Insert(KSocket* socket, KSocketHandler* handler);

    // Removes the socket's entry, if it has one; always 0.
    int Erase(KSocket* socket);

    // The same for the socket of a TCP or UDP network object, as it stands now: an object
    // without a socket is refused with 4700, and erasing for it does nothing.
    int Insert(KNetObjectEthernet& netObject, KSocketHandler* handler);
    int Erase(KNetObjectEthernet& netObject);

    void Clear();

    // Waits until a socket is readable or the time-out has passed (a negative seconds value
    // waits without limit), then calls the handlers of the readable sockets. timedOut, when
    // given, tells whether the time passed with nothing readable. 0, or 4701 when the wait or
    // a handler failed; the handlers after a failed one wait for the next call.
    int SelectReadable(int seconds, int microseconds, bool* timedOut = nullptr);

private:
    struct Entry {
        int32_t descriptor;
        KSocket* socket;
        KSocketHandler* handler;
    };

    std::vector<Entry> entries_;
    uint32_t rotation_ = 0;
    KTimeStamp timer_;
};

#endif
