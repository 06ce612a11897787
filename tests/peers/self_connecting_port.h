#ifndef SELF_CONNECTING_PORT_H
#define SELF_CONNECTING_PORT_H

// A port of the test network to which a connect on loopback ends connected to itself, for the
// tests of that case: a connect to a port where nothing listens ends so when the system gives
// the socket that very port as its own.

#include <cstdint>
#include <string>

namespace framepeer {

// Narrows the ports that this network namespace gives sockets that ask for none to the port
// and the one above it, so that a connect to the port is given the port itself (a connect takes
// the range's first port before its second); then shows with plain sockets, each reset when it
// is closed, that a connect there ends connected to itself within the attempts. The range it
// found is put back when it goes. Only in the test network, a network namespace of its own: the
// machine's own range is never touched.
class SelfConnectingPort {
public:
    SelfConnectingPort(uint16_t port, int attempts);
    ~SelfConnectingPort();
    SelfConnectingPort(const SelfConnectingPort&) = delete;
    SelfConnectingPort& operator=(const SelfConnectingPort&) = delete;

    // Empty once a plain connect has ended connected to itself; otherwise why none did.
    const std::string& Error() const { return error_; }

    // How many plain connects that took.
    int Attempts() const { return attempts_; }

private:
    void Narrow(uint16_t port);

    std::string saved_;
    std::string error_;
    int attempts_ = 0;
};

// Whether a server that does not ask to reuse its address could listen on the port of every
// local address now: no socket holds the port, not even one that waits out its closing.
bool ServerCouldListen(uint16_t port);

}

#endif
