#ifndef FRAME_PEER_H
#define FRAME_PEER_H

// A peer process that speaks message framing (peers/frame_wire.h) with raw sockets, for tests
// across processes. Like the framing, it uses nothing of the framework.

// The framework's check of a connection to itself: the one framework header the peers take, as
// it needs nothing but the system's socket headers.
#include "../../framework/socket/KSocketSelfConnection.h"
#include "peers/frame_wire.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace framepeer {

// Milliseconds left until the deadline, 0 once it has passed.
int RemainingMs(std::chrono::steady_clock::time_point deadline);

// Raw sockets on loopback. Each returns -1 or false on failure or when the deadline passes.
int ListenLoopback(uint16_t port, uint16_t& boundPort);        // port 0: any free port
int AcceptOne(int listener, int timeoutMs);
// Retries until the deadline; a connection that ends connected to itself counts as failed.
int ConnectLoopback(uint16_t port, int timeoutMs);
int OpenUdp(uint16_t port);                                     // bound to 127.0.0.1, 0: any
bool SendDatagram(int descriptor, uint16_t port, const std::string& bytes);

// The same on any address: a dotted local address ("0.0.0.0": every one) and port, or a
// destination host or group.
int ListenAt(const std::string& address, uint16_t port);
int OpenUdpAt(const std::string& address, uint16_t port);
// The same for a member of a group: several such sockets share the port, and each of them
// receives what is sent to the group (two services on one host).
int OpenSharedUdpAt(const std::string& address, uint16_t port);
bool SendDatagramTo(int descriptor, const std::string& address, uint16_t port, const std::string& bytes);
// Joins the group on the interface that routes it.
bool JoinGroup(int descriptor, const std::string& group);
// One datagram and its sender.
bool ReceiveDatagram(int descriptor, std::string& bytes, std::string& senderAddress, uint16_t& senderPort,
                     int timeoutMs);
// The local port a socket is bound to, 0 when unknown.
uint16_t LocalPort(int descriptor);
// The bytes the kernel holds for the datagrams waiting at a socket, and the most it holds.
bool ReceiveQueue(int descriptor, uint32_t& held, uint32_t& limit);
// Until something listens on the port of 127.0.0.1 or of every local address (IPv4); false
// after the deadline. For a client whose server listens and accepts in one call.
bool WaitForListener(uint16_t port, int timeoutMs);
// Until every connection of this network namespace to a peer's address and port has taken the
// peer's close (none is established, one waits to close), so that a read there meets the close
// whatever the load; false after the deadline. For a test whose peer ended by itself.
bool WaitForCloseFrom(const std::string& address, uint16_t port, int timeoutMs);
// Readable (or closed) before the deadline.
bool WaitReadable(int descriptor, std::chrono::steady_clock::time_point deadline);
bool WriteAll(int descriptor, const std::string& bytes);
bool ReadExactly(int descriptor, std::size_t count, std::string& bytes, int timeoutMs);
// One whole message: its header, then as many bytes as the header says.
bool ReadFrame(int descriptor, std::string& frame, Header& header, int timeoutMs);
// Until the peer closes (true) or the deadline passes (false).
bool WaitForClose(int descriptor, int timeoutMs);

// What the child process sees: its socket, a command channel from the test and a report
// channel back to it.
class PeerContext {
public:
    int descriptor = -1;

    // The next command byte the test sent; -1 when the test has gone or the deadline passed.
    int WaitForCommand(int timeoutMs = 10000);

    // Bytes for the test to read with PeerProcess::ReadReport.
    void Report(const std::string& bytes);

    // A tag byte and bytes of any length, for PeerProcess::ReadTaggedReport.
    void ReportTagged(char tag, const std::string& payload);

    int commandIn = -1;
    int reportOut = -1;
};

// A child process running the body; its exit code is the body's result (0 = all went as
// expected). The descriptor handed to the child is closed in the parent.
class PeerProcess {
public:
    using Body = std::function<int(PeerContext&)>;

    // The body gets the descriptor as its socket: a listening socket that it accepts on, a
    // datagram socket, or -1 when it connects by itself.
    PeerProcess(int descriptor, Body body);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    void Command(char command);
    bool ReadReport(std::size_t count, std::string& bytes, int timeoutMs = 10000);

    // A report that the child made with PeerContext::ReportTagged; false after the deadline.
    bool ReadTaggedReport(char& tag, std::string& payload, int timeoutMs = 10000);

    // Waits for the child (killing it after the deadline) and returns its exit code, or -1.
    int Finish(int timeoutMs = 20000);
    // Kills the child at once, as a crash would end it, and waits for it.
    void Kill();

    // Whether the child has ended already, without waiting; its exit code (or -1) in code.
    // A peer body that gives up returns at once, so a test can stop waiting for it.
    bool HasEnded(int& code);

private:
    pid_t pid_ = -1;
    int commandOut_ = -1;
    int reportIn_ = -1;
    int status_ = -2;
};

}

#endif
