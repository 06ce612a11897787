#ifndef PEER_PROGRAM_WINDOWS_H
#define PEER_PROGRAM_WINDOWS_H

#include <string>
#include <vector>

// A peer program started beside the test program as a process of its own (Windows), for tests
// across processes. The destructor ends a peer that is still running.
class PeerProgram {
public:
    PeerProgram() = default;
    ~PeerProgram();
    PeerProgram(const PeerProgram&) = delete;
    PeerProgram& operator=(const PeerProgram&) = delete;

    // Starts the program of that name from the test program's folder with the arguments;
    // false when it could not be started.
    bool Start(const std::string& name, const std::vector<std::string>& arguments);

    // Waits for its end, ending it after the deadline: its exit code, or -1.
    int Finish(int timeoutMs = 20000);

private:
    void* process_ = nullptr;
};

// The system-assigned port of a bound socket, 0 when unknown.
unsigned short BoundPort(unsigned long long socket);

// A loopback port on which nothing listens: the system assigns it to a socket that is closed
// again at once.
unsigned short UnusedLoopbackPort();

#endif
