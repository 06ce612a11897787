#ifndef KSOCKETHANDLER_H
#define KSOCKETHANDLER_H

class KSocket;

// What a socket set calls for a socket of its that has become readable.
class KSocketHandler {
public:
    virtual ~KSocketHandler() = default;

    // 0 when the socket was handled, or an error code.
    virtual int OnReadable(KSocket* socket) = 0;
};

#endif
