/*
 * Blocking IPv4 socket calls bounded by deadlines, and a forked child process driven over two
 * pipes. The timed calls turn a time-out into a steady-clock deadline and sleep in WaitReadable or
 * in short polling pauses, so retries do not extend the wait. PeerProcess forks with one pipe for
 * command bytes and one for reports; the child's body uses their other ends through PeerContext.
 * Reports go through the same ReadExactly as socket data. Finish closes the pipes and collects the
 * exit code, so reports have to be read before it.
 */
#include "peers/frame_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace framepeer {

namespace {

using Clock = std::chrono::steady_clock;

// Takes dotted text only, since inet_pton resolves no host names. Port and address are stored in
// network byte order, as the socket calls expect.
sockaddr_in Address(const std::string& dotted, uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, dotted.c_str(), &address.sin_addr);
    return address;
}

sockaddr_in Loopback(uint16_t port)
{
    return Address("127.0.0.1", port);
}

}

int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative time-out as waiting without end. Part
    // milliseconds are cut off, so 0.6 ms left already counts as 0.
    return left > 0 ? static_cast<int>(left) : 0;
}

int ListenAt(const std::string& address, uint16_t port)
{
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    if (descriptor < 0)
        return -1;
    const int reuse = 1;
    // Has to precede bind. It lets a test listen on a port again while closed connections of an
    // earlier run still linger there in TIME_WAIT.
    setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    const sockaddr_in local = Address(address, port);
    if (bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || listen(descriptor, 4) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

int ListenLoopback(uint16_t port, uint16_t& boundPort)
{
    const int descriptor = ListenAt("127.0.0.1", port);
    // With port 0 the kernel picks the port at bind, so the real number has to be asked for
    // afterwards.
    boundPort = descriptor < 0 ? 0 : LocalPort(descriptor);
    return descriptor;
}

uint16_t LocalPort(int descriptor)
{
    sockaddr_in address {};
    socklen_t size = sizeof address;
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

bool ReceiveQueue(int descriptor, uint32_t& held, uint32_t& limit)
{
    // The kernel fills an array indexed by the SK_MEMINFO constants. The memory it counts includes
    // its own overhead for each datagram, so held is larger than the sum of the payloads.
    uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof info;
    if (getsockopt(descriptor, SOL_SOCKET, SO_MEMINFO, info, &size) != 0)
        return false;
    held = info[SK_MEMINFO_RMEM_ALLOC];
    limit = info[SK_MEMINFO_RCVBUF];
    return true;
}

namespace {

// A line of the kernel's table of this network namespace's TCP sockets (IPv4): the local and
// remote addresses (as the machine stores them) and ports, and the state, in hexadecimal.
struct TcpEntry {
    unsigned long localAddress = 0;
    unsigned int localPort = 0;
    unsigned long remoteAddress = 0;
    unsigned int remotePort = 0;
    std::string state;  // 01 established, 08 waiting to close, 0A listening
};

std::vector<TcpEntry> TcpTable()
{
    std::vector<TcpEntry> entries;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // The first line holds the column titles.
    std::getline(table, line);
    while (std::getline(table, line)) {
        TcpEntry entry;
        char state[3] = {};
        // The slot number is skipped and not counted, so a full match gives 5. A line starting "0:
        // 0100007F:1F90 00000000:0000 0A" gives local port 8080 (hexadecimal 1F90) in state 0A.
        // The width in %2s leaves room for the terminating null in state.
        if (std::sscanf(line.c_str(), " %*d: %lx:%x %lx:%x %2s", &entry.localAddress, &entry.localPort,
                        &entry.remoteAddress, &entry.remotePort, state)
            == 5) {
            entry.state = state;
            entries.push_back(entry);
        }
    }
    return entries;
}

// Until the table holds what the test asks for; false after the deadline.
bool WaitForTable(int timeoutMs, const std::function<bool(const std::vector<TcpEntry>&)>& holds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The table is looked at before the clock, so even a time-out of 0 gets one look.
        if (holds(TcpTable()))
            return true;
        if (RemainingMs(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}

bool WaitForListener(uint16_t port, int timeoutMs)
{
    return WaitForTable(timeoutMs, [port](const std::vector<TcpEntry>& table) {
        for (const TcpEntry& entry : table)
            if (entry.localPort == port && entry.state == "0A"
                && (entry.localAddress == INADDR_ANY || entry.localAddress == htonl(INADDR_LOOPBACK)))
                return true;
        return false;
    });
}

bool WaitForCloseFrom(const std::string& address, uint16_t port, int timeoutMs)
{
    const unsigned long peer = Address(address, port).sin_addr.s_addr;
    // One established connection is enough to keep waiting, even beside others that wait to close.
    // An empty match also keeps waiting, since closing stays false until an entry in state 08 is
    // seen. Entries in other states have no say.
    return WaitForTable(timeoutMs, [peer, port](const std::vector<TcpEntry>& table) {
        bool closing = false;
        for (const TcpEntry& entry : table) {
            if (entry.remoteAddress != peer || entry.remotePort != port)
                continue;
            if (entry.state == "01")
                return false;
            closing = closing || entry.state == "08";
        }
        return closing;
    });
}

int AcceptOne(int listener, int timeoutMs)
{
    if (!WaitReadable(listener, Clock::now() + std::chrono::milliseconds(timeoutMs)))
        return -1;
    const int descriptor = accept(listener, nullptr, nullptr);
    if (descriptor >= 0) {
        const int noDelay = 1;
        // Sends small writes at once instead of holding them back until earlier data is
        // acknowledged.
        setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    }
    return descriptor;
}

int ConnectLoopback(uint16_t port, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Each try takes a new socket, as the state of a socket after a failed connect is
        // unspecified.
        const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
        if (descriptor < 0)
            return -1;
        const sockaddr_in address = Loopback(port);
        if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && !KSocketResetIfConnectedToItself(descriptor)) {
            const int noDelay = 1;
            setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
            return descriptor;
        }
        close(descriptor);
        if (RemainingMs(deadline) == 0)
            return -1;
        // The server under test has not reached its listen yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

int BindUdp(const std::string& address, uint16_t port, bool shared)
{
    const int descriptor = socket(AF_INET, SOCK_DGRAM, 0);
    if (descriptor < 0)
        return -1;
    // The option has to be set before bind, and on each of the sockets sharing the port; otherwise
    // the second bind fails.
    if (shared) {
        const int reuse = 1;
        setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    }
    const sockaddr_in local = Address(address, port);
    if (bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

}

int OpenUdpAt(const std::string& address, uint16_t port)
{
    return BindUdp(address, port, false);
}

int OpenSharedUdpAt(const std::string& address, uint16_t port)
{
    return BindUdp(address, port, true);
}

int OpenUdp(uint16_t port)
{
    return OpenUdpAt("127.0.0.1", port);
}

bool SendDatagramTo(int descriptor, const std::string& address, uint16_t port, const std::string& bytes)
{
    const sockaddr_in destination = Address(address, port);
    const ssize_t sent = sendto(descriptor, bytes.data(), bytes.size(), 0,
                                reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    // A datagram is sent whole or not at all, so there is no rest to send again as in WriteAll.
    return sent == static_cast<ssize_t>(bytes.size());
}

bool SendDatagram(int descriptor, uint16_t port, const std::string& bytes)
{
    return SendDatagramTo(descriptor, "127.0.0.1", port, bytes);
}

bool JoinGroup(int descriptor, const std::string& group)
{
    ip_mreq membership {};
    // INADDR_ANY leaves the choice of the interface to the kernel's routing.
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    return inet_pton(AF_INET, group.c_str(), &membership.imr_multiaddr) == 1
        && setsockopt(descriptor, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
}

bool ReceiveDatagram(int descriptor, std::string& bytes, std::string& senderAddress, uint16_t& senderPort,
                     int timeoutMs)
{
    if (!WaitReadable(descriptor, Clock::now() + std::chrono::milliseconds(timeoutMs)))
        return false;
    // Larger than the largest UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
    char buffer[65536];
    sockaddr_in sender {};
    socklen_t size = sizeof sender;
    const ssize_t n = recvfrom(descriptor, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &size);
    // Only a negative result is a failure: 0 is a valid empty datagram, not an end as on a TCP
    // connection.
    if (n < 0)
        return false;
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &sender.sin_addr, dotted, sizeof dotted);
    bytes.assign(buffer, static_cast<std::size_t>(n));
    senderAddress = dotted;
    senderPort = ntohs(sender.sin_port);
    return true;
}

bool WaitReadable(int descriptor, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        pollfd entry {descriptor, POLLIN, 0};
        // The time left is worked out anew in each round, so signals do not lengthen the wait. A
        // hang-up or socket error also makes poll return more than 0; the caller's next read then
        // tells data from an end.
        const int ready = poll(&entry, 1, RemainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool WriteAll(int descriptor, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed connection fail with an error instead of ending
        // the process by SIGPIPE. The flag belongs to send, which works on sockets only, so Report
        // uses write for its pipe.
        const ssize_t n = send(descriptor, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadExactly(int descriptor, std::size_t count, std::string& bytes, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bytes.clear();
    char buffer[65536];
    while (bytes.size() < count) {
        if (!WaitReadable(descriptor, deadline))
            return false;
        // Never asks for more than is missing, so the bytes of a following message stay in the
        // stream for the next call. On failure, bytes keeps what had come so far.
        const std::size_t wanted = std::min(sizeof buffer, count - bytes.size());
        const ssize_t n = read(descriptor, buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadFrame(int descriptor, std::string& frame, Header& header, int timeoutMs)
{
    std::string body;
    // The total length counts the 8 header bytes: 20 means a body of 12, and 8 an empty one.
    // Lengths below 8 are refused before the subtraction, which would wrap to a huge count. Header
    // and body each get the full time-out.
    if (!ReadExactly(descriptor, 8, frame, timeoutMs) || !ParseHeader(frame, 0, header) || header.totalLength < 8
        || !ReadExactly(descriptor, header.totalLength - 8u, body, timeoutMs))
        return false;
    frame += body;
    return true;
}

bool WaitForClose(int descriptor, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        if (!WaitReadable(descriptor, deadline))
            return false;
        const ssize_t n = read(descriptor, buffer, sizeof buffer);
        // Data that arrives before the close is read and dropped. A reset counts as a close too,
        // while an interrupted or empty read goes round again.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
}

int PeerContext::WaitForCommand(int timeoutMs)
{
    if (!WaitReadable(commandIn, Clock::now() + std::chrono::milliseconds(timeoutMs)))
        return -1;
    char command = 0;
    // The cast keeps bytes from 0x80 up positive, so that 0xFF comes back as 255 and not as the -1
    // for failure. Once the test's end of the pipe is closed, read gives 0, which also becomes -1.
    return read(commandIn, &command, 1) == 1 ? static_cast<unsigned char>(command) : -1;
}

void PeerContext::Report(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(reportOut, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

void PeerContext::ReportTagged(char tag, const std::string& payload)
{
    // The length goes between tag and payload so that the reader knows where the report ends; a
    // payload of 3 bytes makes 8 in all.
    Report(std::string(1, tag) + U32(static_cast<uint32_t>(payload.size())) + payload);
}

PeerProcess::PeerProcess(int descriptor, Body body)
{
    int commands[2] = {-1, -1};
    int reports[2] = {-1, -1};
    if (pipe(commands) != 0 || pipe(reports) != 0)
        return;
    // Empties the stdio buffers before the fork; text still waiting there would be copied into the
    // child and could come out twice.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // Each process closes the ends it does not use. If the child kept this writing end,
        // WaitForCommand would never see the test close the channel.
        close(commands[1]);
        close(reports[0]);
        PeerContext context;
        context.descriptor = descriptor;
        context.commandIn = commands[0];
        context.reportOut = reports[1];
        // Leaves without the parent's exit handlers and static destructors, which the child has
        // inherited. Stdio is not flushed either, so a body that prints has to flush by itself.
        _exit(body(context));
    }
    close(commands[0]);
    // With the parent's copy closed, a report read meets the end of the pipe when the child ends,
    // rather than waiting for its deadline.
    close(reports[1]);
    commandOut_ = commands[1];
    reportIn_ = reports[0];
    if (descriptor >= 0)
        close(descriptor);
}

PeerProcess::~PeerProcess()
{
    // A time-out of 0 gives the child a single check: if it is still running, it is killed, so no
    // child outlives its object.
    Finish(0);
}

void PeerProcess::Command(char command)
{
    if (commandOut_ >= 0 && write(commandOut_, &command, 1) != 1)
        return;
}

bool PeerProcess::ReadReport(std::size_t count, std::string& bytes, int timeoutMs)
{
    return reportIn_ >= 0 && ReadExactly(reportIn_, count, bytes, timeoutMs);
}

bool PeerProcess::ReadTaggedReport(char& tag, std::string& payload, int timeoutMs)
{
    std::string head;
    if (!ReadReport(5, head, timeoutMs))
        return false;
    tag = head[0];
    // Puts the four length bytes together, lowest first: 2C 01 00 00 is 300. The casts to uint8_t
    // keep bytes from 0x80 up from being extended with sign bits.
    const uint32_t length = static_cast<uint8_t>(head[1]) | static_cast<uint8_t>(head[2]) << 8
                            | static_cast<uint32_t>(static_cast<uint8_t>(head[3])) << 16
                            | static_cast<uint32_t>(static_cast<uint8_t>(head[4])) << 24;
    return ReadReport(length, payload, timeoutMs);
}

void PeerProcess::Kill()
{
    // The guard matters: kill with a pid of -1 would signal every process the user may signal.
    if (pid_ > 0)
        kill(pid_, SIGKILL);
    Finish();
}

bool PeerProcess::HasEnded(int& code)
{
    if (pid_ > 0) {
        int status = 0;
        // WNOHANG gives 0 while the child runs. A successful call also collects the child, so the
        // result is kept in status_ for later calls, and pid_ is cleared because the kernel may
        // give the number to another process.
        if (waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
    }
    code = status_;
    return true;
}

int PeerProcess::Finish(int timeoutMs)
{
    if (pid_ <= 0)
        return status_;
    if (commandOut_ >= 0) {
        // Closing the channel first wakes a child that waits in WaitForCommand with -1, so it can
        // end by itself before the deadline. A child blocked on writing a large unread report is
        // not helped by this and runs into the deadline.
        close(commandOut_);
        commandOut_ = -1;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && RemainingMs(deadline) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (done == 0) {
        kill(pid_, SIGKILL);
        // Waits without a limit, as SIGKILL cannot be caught or ignored; this collects the child
        // so that no zombie is left.
        waitpid(pid_, &status, 0);
        status_ = -1;
    } else {
        // A child ended by a signal, as after Kill, has no exit code and gives -1.
        status_ = done == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_ = -1;
    if (reportIn_ >= 0) {
        close(reportIn_);
        reportIn_ = -1;
    }
    return status_;
}

}
