// Message framing on UDP, across two processes: the network object here, a peer that sends
// and receives raw datagrams in a child process.

#include "message/KMessageString.h"
#include "message/KMessageUnsignedShort.h"
#include "net/KNetObjectEthernetUDP.h"
#include "net_peer_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using framepeer::Frame;
using framepeer::FrameWithLength;
using framepeer::PeerContext;
using framepeer::U16;
using framepeer::WireText;

namespace {

const uint16_t kString = 153;
const uint16_t kLocalPort = 50131;
const uint16_t kPeerPort = 50132;
const uint16_t kTakenPort = 50133;

struct Outcome {
    int result;
    std::string text;  // of the message received, when result is 0
};

// The next outcome of a non-blocking receive: a message or an error, polled within a deadline.
Outcome Next(KNetObjectEthernetUDP& net)
{
    KMessage* message = nullptr;
    const int result = ReceiveWithin(net, message);
    std::unique_ptr<KMessage> owned(message);
    Outcome outcome {result, ""};
    if (auto* text = dynamic_cast<KMessageString*>(owned.get()))
        outcome.text = text->GetString();
    return outcome;
}

// One datagram and what receiving it yields, in order.
struct Datagram {
    std::string bytes;
    std::vector<Outcome> outcomes;
};

TEST(NetObjectUDP, DatagramsKeepTheirBoundaries)
{
    const std::string cut = Frame(kString, 4, 0, WireText("cut short"));
    const std::vector<Datagram> datagrams {
        {Frame(kString, 2, 0, WireText("a")) + Frame(kString, 3, 0, WireText("b")), {{0, "a"}, {0, "b"}}},
        // A whole message and the start of another: the remainder is dropped ...
        {Frame(kString, 5, 0, WireText("c")) + cut.substr(0, 12), {{0, "c"}, {2107, ""}}},
        // ... and never joined to the next datagram.
        {Frame(kString, 6, 0, WireText("d")), {{0, "d"}}},
        {cut.substr(0, 5), {{2107, ""}}},
        // An empty datagram carries nothing and closes nothing.
        {std::string(), {}},
        {FrameWithLength(3, kString, 7, 0, ""), {{2107, ""}}},
        {Frame(kString, 8, 0, WireText(std::string(300, 'x'))), {{2112, ""}}},
        {Frame(kString, 9, 0, WireText("e")), {{0, "e"}}},
    };
    KNetObjectEthernetUDP net(256, 256, "127.0.0.1", kPeerPort, kLocalPort, true, false, 0, 0);
    ASSERT_TRUE(net.IsOpen());
    framepeer::PeerProcess peer(framepeer::OpenUdp(kPeerPort), [datagrams](PeerContext& c) {
        for (const Datagram& datagram : datagrams) {
            if (c.WaitForCommand() < 0 || !framepeer::SendDatagram(c.descriptor, kLocalPort, datagram.bytes))
                return 1;
        }
        return 0;
    });

    for (std::size_t d = 0; d < datagrams.size(); ++d) {
        peer.Command('d');
        for (const Outcome& expected : datagrams[d].outcomes) {
            const Outcome o = Next(net);
            EXPECT_EQ(o.result, expected.result) << "datagram " << d;
            EXPECT_EQ(o.text, expected.text) << "datagram " << d;
            EXPECT_FALSE(net.IsConnectionLost()) << "datagram " << d;
        }
    }
    EXPECT_EQ(net.GetSenderAddress(), "127.0.0.1");
    EXPECT_EQ(net.GetSenderPort(), kPeerPort);
    EXPECT_EQ(peer.Finish(), 0);
}

TEST(NetObjectUDP, EachMessageSentIsOneDatagram)
{
    KNetObjectEthernetUDP net(256, 256, "127.0.0.1", kPeerPort, kLocalPort, true, false, 0, 0);
    ASSERT_TRUE(net.IsOpen());
    framepeer::PeerProcess peer(framepeer::OpenUdp(kPeerPort), [](PeerContext& c) {
        char buffer[1024];
        for (int i = 0; i < 2; ++i) {
            const ssize_t n = recv(c.descriptor, buffer, sizeof buffer, 0);
            if (n <= 0)
                return 1;
            c.Report(U16(static_cast<uint16_t>(n)) + std::string(buffer, static_cast<std::size_t>(n)));
        }
        return 0;
    });
    KMessageString first("one", 0);
    KMessageUnsignedShort second(0x1234, 2);
    ASSERT_EQ(net.Send(&first), 0);
    ASSERT_EQ(net.Send(&second), 0);

    std::string report;
    ASSERT_TRUE(peer.ReadReport(2 + 13 + 2 + 10, report));
    EXPECT_EQ(report, U16(13) + Frame(kString, 2, 0, WireText("one")) + U16(10) + Frame(155, 3, 2, U16(0x1234)));
    EXPECT_EQ(peer.Finish(), 0);
}

// A wait for input with nothing to come runs its whole time, in milliseconds, and the receive
// after it finds nothing. One ends with the datagram that comes during it, which one receive then
// reads: the wait is of a day, so that nothing but the datagram ends it within the test's life.
// Without a socket there is nothing to wait on.
TEST(NetObjectUDP, WaitForInputEndsWithTheDatagram)
{
    KNetObjectEthernetUDP net(256, 256, "127.0.0.1", kPeerPort, kLocalPort, true, false, 0, 0);
    ASSERT_TRUE(net.IsOpen());
    framepeer::PeerProcess peer(framepeer::OpenUdp(kPeerPort), [](PeerContext& c) {
        if (c.WaitForCommand() < 0)
            return 1;
        // Mostly after the wait below has begun; before it, the wait ends at once all the same.
        usleep(100000);
        return framepeer::SendDatagram(c.descriptor, kLocalPort, Frame(kString, 2, 0, WireText("came"))) ? 0 : 1;
    });

    constexpr int kQuietWaitMs = 250;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(net.WaitForInput(kQuietWaitMs));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before).count(),
              kQuietWaitMs * 1000);
    KMessage* message = nullptr;
    const int nothing = net.Receive(message);
    EXPECT_TRUE(nothing == KNetObject::kErrorNoIncomingData || (nothing == 0 && !message)) << nothing;
    delete message;

    peer.Command('d');
    constexpr int kDayMs = 24 * 3600 * 1000;
    ASSERT_TRUE(net.WaitForInput(kDayMs));
    message = nullptr;
    EXPECT_EQ(net.Receive(message), 0);
    std::unique_ptr<KMessage> owned(message);
    auto* text = dynamic_cast<KMessageString*>(owned.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetString(), "came");
    EXPECT_EQ(peer.Finish(), 0);

    const int holder = framepeer::OpenUdp(kTakenPort);
    ASSERT_GE(holder, 0);
    KNetObjectEthernetUDP taken(256, 256, "127.0.0.1", kPeerPort, kTakenPort, true, false, 0, 0);
    close(holder);
    ASSERT_FALSE(taken.IsOpen());
    EXPECT_FALSE(taken.WaitForInput(kDayMs));
}

TEST(NetObjectUDP, BlockingObjectCannotWait)
{
    KNetObjectEthernetUDP net(256, 256, "127.0.0.1", kPeerPort, kLocalPort, false, false, 0, 0);
    ASSERT_TRUE(net.IsOpen());
    KMessage* message = nullptr;
    EXPECT_EQ(net.Receive(message), KNetObjectEthernet::kErrorReceive);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {1, 2105}));
    EXPECT_EQ(message, nullptr);
    EXPECT_FALSE(net.IsConnectionLost());
}

TEST(NetObjectUDP, MulticastMembershipAndFailedOpen)
{
    KNetObjectEthernetUDP net(256, 256, "239.255.0.9", kPeerPort, kLocalPort, true, false, 0, 0);
    ASSERT_TRUE(net.IsOpen());
    EXPECT_EQ(net.JoinMulticastGroup("239.255.0.9", ""), 0);
    EXPECT_EQ(net.LeaveMulticastGroup("239.255.0.9"), 0);
    EXPECT_EQ(net.JoinMulticastGroup("10.0.0.1", ""), KNetObjectEthernetUDP::kErrorJoinMulticastGroup);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4305, 2303}));

    // The port is taken by a socket that shares it with nobody: no socket, and every transfer
    // says so.
    const int holder = framepeer::OpenUdp(kTakenPort);
    ASSERT_GE(holder, 0);
    KNetObjectEthernetUDP taken(256, 256, "127.0.0.1", kPeerPort, kTakenPort, true, false, 0, 0);
    close(holder);
    EXPECT_FALSE(taken.IsOpen());
    EXPECT_TRUE(taken.IsConnectionLost());
    const std::vector<int> codes = TreeCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), KNetObjectEthernetUDP::kErrorOpening);
    KMessageString text("x", 0);
    EXPECT_EQ(taken.Send(&text), KNetObjectEthernet::kErrorSend);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2301, 2103}));
    KMessage* message = nullptr;
    EXPECT_EQ(taken.Receive(message), KNetObjectEthernet::kErrorReceive);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2302, 2105}));
    EXPECT_EQ(taken.JoinMulticastGroup("239.255.0.9", ""), KNetObjectEthernetUDP::kErrorJoinMulticastGroup);
}

}
