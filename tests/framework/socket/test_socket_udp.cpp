// UDP sockets, multicast and the local interfaces, in the test network: eth0 with 192.0.2.1.

#include "socket/KSocketUDP.h"
#include "socket_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kGroup = "225.0.0.39";
const uint16_t kGroupPort = 10002;

// False on a timeout and on a poll error alike. A closed socket has descriptor -1, which poll
// ignores, so it waits out the full time and gives false.
bool WaitReadable(const KSocket& socket, int milliseconds = 5000)
{
    pollfd entry {socket.GetDescriptor(), POLLIN, 0};
    return poll(&entry, 1, milliseconds) == 1;
}

// Sockets opened on port 0 get their number from the system, and this reads it back. The address
// starts zeroed, so a failed getsockname gives 0.
uint16_t LocalPort(const KSocket& socket)
{
    sockaddr_in local {};
    socklen_t size = sizeof local;
    getsockname(socket.GetDescriptor(), reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

struct Datagram {
    int result = -1;
    std::string data;
    std::string sender;
    int port = -1;
};

// The result stays -1 when no datagram comes within the wait, which tells that case from a Receive
// that returned 0 or an error code.
Datagram ReceiveOne(KSocketUDP& socket, int capacity = 1500)
{
    Datagram d;
    if (!WaitReadable(socket))
        return d;
    std::string buffer(capacity, '\0');
    int received = -1;
    d.result = socket.Receive(&buffer[0], capacity, d.sender, &d.port, &received);
    // Receive may leave the count at -1. Passed on to substr, that would turn into a huge length
    // and return the whole buffer of zero bytes.
    d.data = buffer.substr(0, received < 0 ? 0 : received);
    return d;
}

}

TEST(SocketInterfaces, LocalAddressesAreTheEthernetOnes)
{
    std::vector<std::string> addresses = {"kept"};
    ASSERT_EQ(KSocket::GetLocalIpAddresses(addresses), 0);
    // The entry already in the list stays in front: the addresses are appended and the list is not
    // cleared. The loopback address is left out.
    EXPECT_EQ(addresses, (std::vector<std::string> {"kept", "192.0.2.1"}));
}

TEST(SocketInterfaces, AddressOfANamedInterface)
{
    std::string address = "old";
    EXPECT_EQ(KSocket::GetIpAddressOfInterface("lo", address), 0);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(KSocket::GetIpAddressOfInterface("eth0", address), 0);
    EXPECT_EQ(address, "192.0.2.1");

    // No IPv4 address, a prefix of a name, no such interface.
    for (const char* name : {"peer0", "eth", "eth01", "nosuch", ""}) {
        // Set again in each round, so that the empty string below proves that this very failure
        // cleared it.
        address = "old";
        EXPECT_EQ(KSocket::GetIpAddressOfInterface(name, address), 4117) << name;
        EXPECT_EQ(address, "");
        EXPECT_EQ(TreeCodes(), (std::vector<int> {4117}));
    }
}

TEST(SocketInterfaces, SameSubnetOfTheLocalAddresses)
{
    EXPECT_TRUE(KSocket::IsSameSubnet("127.0.0.1", "255.255.255.0", "192.0.2.77"));
    EXPECT_FALSE(KSocket::IsSameSubnet("127.0.0.1", "255.255.255.0", "192.168.1.77"));
    EXPECT_TRUE(KSocket::IsSameSubnet("127.0.0.1", "255.255.255.255", "192.0.2.1"));
    EXPECT_FALSE(KSocket::IsSameSubnet("127.0.0.1", "255.255.255.255", "127.0.0.1"));
}

TEST(SocketUDP, OpenTwiceAndPortInUse)
{
    KSocketUDP first;
    ASSERT_EQ(first.Open(kGroupPort), 0) << ErrorTreeText();
    const int descriptor = first.GetDescriptor();
    // Opening an open socket is refused without touching it: descriptor and port stay those of the
    // first Open.
    EXPECT_EQ(first.Open(kGroupPort + 1), 4301);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4301}));
    EXPECT_EQ(first.GetDescriptor(), descriptor);
    EXPECT_EQ(LocalPort(first), kGroupPort);

    KSocketUDP second;
    EXPECT_EQ(second.Open(kGroupPort), 4300);
    // The codes run from the root outwards: 4018 for the cause, then 4300, which Open returns. The
    // failed Open leaves no descriptor behind.
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4018, 4300}));
    EXPECT_EQ(second.GetDescriptor(), -1);
}

TEST(SocketUDP, DatagramCarriesItsSender)
{
    KSocketUDP receiver;
    KSocketUDP sender;
    ASSERT_EQ(receiver.Open(kGroupPort), 0) << ErrorTreeText();
    ASSERT_EQ(sender.Open(0), 0) << ErrorTreeText();

    int sent = -1;
    ASSERT_EQ(sender.Send("datagram", 8, "127.0.0.1", kGroupPort, &sent), 0) << ErrorTreeText();
    EXPECT_EQ(sent, 8);
    Datagram d = ReceiveOne(receiver);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.data, "datagram");
    EXPECT_EQ(d.sender, "127.0.0.1");
    EXPECT_EQ(d.port, LocalPort(sender));

    // A longer datagram is cut to the capacity, and the rest is gone.
    ASSERT_EQ(sender.Send("0123456789", 10, "192.0.2.1", kGroupPort, &sent), 0) << ErrorTreeText();
    d = ReceiveOne(receiver, 4);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.data, "0123");
    EXPECT_EQ(d.sender, "192.0.2.1");
    // A timeout of 0 looks once without waiting. Had the six bytes that were cut off stayed
    // queued, they would show here.
    EXPECT_FALSE(WaitReadable(receiver, 0));
}

TEST(SocketUDP, ReceiveWithNothingWaitingWouldBlock)
{
    KSocketUDP socket;
    ASSERT_EQ(socket.Open(0), 0) << ErrorTreeText();
    ASSERT_EQ(socket.SetNonBlocking(), 0);
    // Would-block is an ordinary answer, not a failure: it is returned and kept as the last error,
    // but must not overwrite what the error tree already holds.
    PlantSentinel();
    char buffer[8];
    std::string sender = "unchanged";
    int port = -1;
    int received = -1;
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, sender, &port, &received), 4051);
    // The count was -1 before the call, so the 0 shows that it is written even when nothing was
    // received.
    EXPECT_EQ(received, 0);
    EXPECT_EQ(socket.GetLastError(), 4051);
    EXPECT_TRUE(TreeIsSentinel());

    // A negative capacity, unlike would-block, is a real failure: it replaces the tree's content,
    // yet the socket stays open.
    EXPECT_EQ(socket.Receive(buffer, -1, sender, &port, &received), 4303);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4004, 4303}));
    EXPECT_EQ(socket.GetDescriptor() != -1, true);
}

namespace {

// Atomic because the handler sets it on the reader thread while the test thread polls it.
std::atomic<bool> interrupted {false};

void OnSignal(int)
{
    interrupted = true;
}

// Whether the thread sits in the given system call.
bool InSystemCall(pid_t thread, long call)
{
    // The kernel puts the call's number first in this file while the thread is blocked. For a
    // running thread it holds a word instead, so reading a number fails and the answer is false.
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return file >> number && number == call;
}

}

// The order matters: the reader must be blocked, then interrupted, then blocked again before the
// datagram is sent. Otherwise the first call could receive it and the repeat would go untested.
TEST(SocketUDP, InterruptedReceiveIsRepeated)
{
    struct sigaction action {};
    action.sa_handler = OnSignal;  // no SA_RESTART: the blocked call fails with EINTR
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    KSocketUDP receiver;
    ASSERT_EQ(receiver.Open(kGroupPort), 0) << ErrorTreeText();
    std::atomic<pid_t> thread {0};
    Datagram d;
    std::thread reader([&] {
        // The kernel's thread number, because /proc lists tasks by it and not by the pthread
        // handle. It stays 0 until the reader has started.
        thread = static_cast<pid_t>(syscall(SYS_gettid));
        char buffer[16];
        int received = 0;
        d.result = receiver.Receive(buffer, sizeof buffer, d.sender, &d.port, &received);
        d.data.assign(buffer, received);
    });

    bool blocked = false;
    // Up to 5000 rounds of 1 ms, so about five seconds before the test gives up.
    for (int i = 0; i < 5000 && !blocked; ++i) {
        blocked = thread != 0 && InSystemCall(thread, SYS_recvfrom);
        if (!blocked)
            usleep(1000);
    }
    ASSERT_TRUE(blocked);
    // Aimed at the reader itself. A signal to the whole process could be handled by another thread
    // and leave the blocked call undisturbed.
    pthread_kill(reader.native_handle(), SIGUSR1);
    // Waiting for the handler first is needed: without it the next loop could find the reader
    // still in the call that is about to be interrupted.
    for (int i = 0; i < 5000 && !interrupted; ++i)
        usleep(1000);
    // Back in the call after the signal: only then does a datagram go out.
    for (int i = 0; i < 5000 && !InSystemCall(thread, SYS_recvfrom); ++i)
        usleep(1000);

    KSocketUDP sender;
    ASSERT_EQ(sender.Open(0), 0) << ErrorTreeText();
    int sent = 0;
    ASSERT_EQ(sender.Send("after", 5, "127.0.0.1", kGroupPort, &sent), 0) << ErrorTreeText();
    // The reader writes d, so it may be read only after the join.
    reader.join();
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_TRUE(interrupted);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.data, "after");
    // The last error is 4000 after the successful repeat, so the interruption leaves no trace for
    // the caller.
    EXPECT_EQ(receiver.GetLastError(), 4000);
}

TEST(SocketUDP, SendToANonGroupAddressTakesTheSingleSend)
{
    KSocketUDP socket;
    ASSERT_EQ(socket.Open(0), 0) << ErrorTreeText();
    int sent = -1;
    // 240.0.0.1 is no group, and the test network has no route to it.
    EXPECT_EQ(socket.Send("x", 1, "240.0.0.1", kGroupPort, &sent), 4302);
    // The middle code tells the path taken: 4309 for the single send, where a group send that
    // fails has 4310 in its place.
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4021, 4309, 4302}));
    EXPECT_EQ(sent, 0);
    EXPECT_NE(socket.GetDescriptor(), -1);
}

TEST(SocketUDP, GroupSendOnAClosedSocketStopsAtTheInterface)
{
    KSocketUDP socket;
    int sent = -1;
    EXPECT_EQ(socket.Send("x", 1, kGroup, kGroupPort, &sent), 4302);
    // A group send first selects the outgoing interface. On a socket that was never opened this
    // step fails with 4304, so no datagram is attempted.
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4001, 4304, 4310, 4302}));
}

TEST(SocketMulticast, JoinedSocketReceivesTheGroupDatagramWithItsSender)
{
    // With eth0 as the one Ethernet interface, an empty address and eth0's own address must give
    // the same membership.
    for (const char* interfaceAddress : {"", "192.0.2.1"}) {
        SCOPED_TRACE(interfaceAddress);
        KSocketUDP receiver;
        KSocketUDP sender;
        ASSERT_EQ(receiver.Open(kGroupPort), 0) << ErrorTreeText();
        ASSERT_EQ(receiver.JoinMulticastGroup(kGroup, interfaceAddress), 0) << ErrorTreeText();
        ASSERT_EQ(sender.Open(0), 0) << ErrorTreeText();

        int sent = -1;
        ASSERT_EQ(sender.Send("echo request", 12, kGroup, kGroupPort, &sent), 0) << ErrorTreeText();
        EXPECT_EQ(sent, 12);
        const Datagram d = ReceiveOne(receiver);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.data, "echo request");
        EXPECT_EQ(d.sender, "192.0.2.1");
        EXPECT_EQ(d.port, LocalPort(sender));

        EXPECT_EQ(receiver.LeaveMulticastGroup(kGroup), 0);
        ASSERT_EQ(sender.Send("after leave", 11, kGroup, kGroupPort, &sent), 0) << ErrorTreeText();
        // Sending needs no members, so the send above succeeds. That nothing arrives can be shown
        // only by waiting a while, here 200 ms.
        EXPECT_FALSE(WaitReadable(receiver, 200));
    }
}

TEST(SocketMulticast, RefusedGroupsAndInterfaces)
{
    // One socket goes through all the refusals, so each step relies on the earlier ones having
    // left it open. The step that closes it has to come last.
    KSocketUDP socket;
    ASSERT_EQ(socket.Open(kGroupPort), 0) << ErrorTreeText();

    EXPECT_EQ(socket.JoinMulticastGroup("10.0.0.1", ""), 4305);
    // The code stands alone, with no system error as its root, unlike the refused drop further
    // down.
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4305}));
    EXPECT_NE(socket.GetDescriptor(), -1);

    EXPECT_EQ(socket.LeaveMulticastGroup("192.168.0.1"), 4307);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4307}));

    // Not a member: the system refuses the drop; the socket stays open.
    EXPECT_EQ(socket.LeaveMulticastGroup(kGroup), 4306);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4019, 4306}));
    EXPECT_NE(socket.GetDescriptor(), -1);

    // A second membership of the same group is refused; the first stays.
    ASSERT_EQ(socket.JoinMulticastGroup(kGroup, nullptr), 0) << ErrorTreeText();
    // The first join passed a null interface and this one an empty string. They collide because
    // both mean the same default.
    EXPECT_EQ(socket.JoinMulticastGroup(kGroup, ""), 4304);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4018, 4304}));
    EXPECT_NE(socket.GetDescriptor(), -1);

    // Here the unknown address reaches the system, whose refusal is the root 4019.
    // JoinMulticastGroup below reports the same address with 4308 alone.
    EXPECT_EQ(socket.SetMulticastInterface("10.9.9.9"), 4304);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4019, 4304}));

    // No local address equals the interface: the socket is closed.
    EXPECT_EQ(socket.JoinMulticastGroup("225.0.0.40", "10.9.9.9"), 4308);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4308}));
    EXPECT_EQ(socket.GetDescriptor(), -1);
}
