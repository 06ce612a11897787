// Multicast over a changing set of interfaces. The program changes its own namespace's
// interfaces, so it runs alone in a test network of its own.

#include "socket/KSocketUDP.h"
#include "socket_test_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kGroup = "225.0.0.37";
const uint16_t kPort = 10002;

// Runs ip with the arguments; true when it succeeds.
bool Ip(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "ip");
    // The pointers lead into the strings of arguments, so that vector must not change from here
    // until the exec.
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Returns only on failure. The child then leaves with _exit, so that it neither runs the
        // test program's exit handlers nor flushes its copied output buffers.
        execvp("ip", argv.data());
        _exit(127);
    }
    int status = 0;
    // A failed fork, a child ended by a signal and a nonzero exit status all count as failure.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WaitReadable(const KSocket& socket, int milliseconds)
{
    pollfd entry {socket.GetDescriptor(), POLLIN, 0};
    return poll(&entry, 1, milliseconds) == 1;
}

}

TEST(SocketMulticastInterfaces, GroupSendGoesOutOfEveryEthernetAddress)
{
    ASSERT_TRUE(Ip({"link", "add", "eth1", "type", "veth", "peer", "name", "peer1"}));
    ASSERT_TRUE(Ip({"addr", "add", "198.51.100.1/24", "dev", "eth1"}));
    ASSERT_TRUE(Ip({"link", "set", "eth1", "up"}));
    // A veth end has a link only while its peer is up too. peer1 gets no address and so does not
    // appear in the list below.
    ASSERT_TRUE(Ip({"link", "set", "peer1", "up"}));

    std::vector<std::string> locals;
    ASSERT_EQ(KSocket::GetLocalIpAddresses(locals), 0);
    ASSERT_EQ(locals, (std::vector<std::string> {"192.0.2.1", "198.51.100.1"}));

    KSocketUDP receiver;
    KSocketUDP sender;
    ASSERT_EQ(receiver.Open(kPort), 0) << ErrorTreeText();
    ASSERT_EQ(receiver.JoinMulticastGroup(kGroup, ""), 0) << ErrorTreeText();
    ASSERT_EQ(sender.Open(0), 0) << ErrorTreeText();
    int sent = -1;
    ASSERT_EQ(sender.Send("twice", 5, kGroup, kPort, &sent), 0) << ErrorTreeText();
    // The count is that of one datagram, 5 and not 10, although two go out.
    EXPECT_EQ(sent, 5);

    std::vector<std::string> senders;
    // Two datagrams are expected, each with up to five seconds to arrive. The third round waits
    // only 200 ms, to catch one too many.
    while (senders.size() < 3 && WaitReadable(receiver, senders.size() < 2 ? 5000 : 200)) {
        char buffer[16];
        std::string address;
        int port = 0;
        int received = 0;
        ASSERT_EQ(receiver.Receive(buffer, sizeof buffer, address, &port, &received), 0) << ErrorTreeText();
        EXPECT_EQ(std::string(buffer, received), "twice");
        senders.push_back(address);
    }
    // Compares the order as well: one datagram per local address, in list order. Both arriving
    // also shows that a join without an address covers both interfaces.
    EXPECT_EQ(senders, locals);

    // The interface stays set to the last address: a single send now leaves through eth1.
    KSocketUDP only;
    // Another port, because receiver still holds kPort.
    ASSERT_EQ(only.Open(kPort + 1), 0) << ErrorTreeText();
    ASSERT_EQ(only.JoinMulticastGroup(kGroup, "198.51.100.1"), 0) << ErrorTreeText();
    ASSERT_EQ(sender.SendToCurrentInterface("one", 3, kGroup, kPort + 1, &sent), 0) << ErrorTreeText();
    ASSERT_TRUE(WaitReadable(only, 5000));
    char buffer[8];
    std::string address;
    int port = 0;
    int received = 0;
    ASSERT_EQ(only.Receive(buffer, sizeof buffer, address, &port, &received), 0) << ErrorTreeText();
    EXPECT_EQ(address, "198.51.100.1");

    // A socket joined on one interface cannot drop the membership on the other.
    EXPECT_EQ(only.LeaveMulticastGroup(kGroup), 4306);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4019, 4306}));
}

TEST(SocketMulticastInterfaces, WithoutEthernetAddressesNothingIsSent)
{
    // The flush is not undone, so the test above, which counts on eth0's address, has to run
    // before this one.
    ASSERT_TRUE(Ip({"addr", "flush", "dev", "eth0"}));
    // The result is ignored because eth1 exists only if the test above has created it.
    Ip({"addr", "flush", "dev", "eth1"});
    std::vector<std::string> locals;
    ASSERT_EQ(KSocket::GetLocalIpAddresses(locals), 0);
    ASSERT_TRUE(locals.empty());
    // A zero mask makes any two addresses equal, so false can only mean that there was no local
    // address to compare.
    EXPECT_FALSE(KSocket::IsSameSubnet("127.0.0.1", "0.0.0.0", "192.0.2.1"));

    KSocketUDP socket;
    ASSERT_EQ(socket.Open(kPort), 0) << ErrorTreeText();
    EXPECT_EQ(socket.JoinMulticastGroup(kGroup, ""), 0) << ErrorTreeText();
    EXPECT_EQ(socket.JoinMulticastGroup(kGroup, "192.0.2.1"), 4308);
    // The refused join closed the socket. Were it still open, this Open would fail.
    ASSERT_EQ(socket.Open(kPort), 0) << ErrorTreeText();
    int sent = 99;
    EXPECT_EQ(socket.Send("x", 1, kGroup, kPort, &sent), 0) << ErrorTreeText();
    // With no address to send from, the group send succeeds without sending and leaves the count
    // as the caller set it. Success alone therefore does not make the count meaningful.
    EXPECT_EQ(sent, 99);
    EXPECT_FALSE(WaitReadable(socket, 100));
}
