// The socket set over local datagram sockets: waiting, dispatch order and its rotation; and
// over the sockets of network objects.

#include "net/KNetObjectEthernetTCP.h"
#include "net/KNetObjectEthernetUDP.h"
#include "socket/KSocketHandler.h"
#include "socket/KSocketLocalDGram.h"
#include "socket/KSocketSet.h"
#include "socket/KSocketTCP.h"
#include "socket_test_support.h"
#include "util/KTimeStamp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Writes down the sockets it is called for and fails for the ones it is told to.
class RecordingHandler : public KSocketHandler {
public:
    int OnReadable(KSocket* socket) override
    {
        calls.push_back(socket);
        return socket == failFor ? 99 : 0;
    }

    std::vector<KSocket*> calls;
    KSocket* failFor = nullptr;
};

// Three bound sockets A, B and C, each with a datagram waiting that nobody takes, so each stays
// readable for every call.
class SocketSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sender.Open((dir / "sender").c_str()), 0);
        for (const char* name : {"a", "b", "c"}) {
            sockets.emplace_back(new KSocketLocalDGram);
            ASSERT_EQ(sockets.back()->Open((dir / name).c_str()), 0);
        }
        a = sockets[0].get();
        b = sockets[1].get();
        c = sockets[2].get();
    }

    void MakeReadable(KSocketLocalDGram* socket)
    {
        int sent = 0;
        ASSERT_EQ(sender.Send("x", 1, socket->GetPath().c_str(), &sent), 0);
        pollfd entry {socket->GetDescriptor(), POLLIN, 0};
        ASSERT_EQ(poll(&entry, 1, 5000), 1);
    }

    // Runs one dispatch and returns the sockets the handler saw.
    std::vector<KSocket*> Dispatch(int expected = 0)
    {
        handler.calls.clear();
        bool timedOut = true;
        EXPECT_EQ(set.SelectReadable(1, 0, &timedOut), expected);
        EXPECT_FALSE(timedOut);
        return handler.calls;
    }

    TempDir dir;
    KSocketLocalDGram sender;
    std::vector<std::unique_ptr<KSocketLocalDGram>> sockets;
    KSocketLocalDGram* a = nullptr;
    KSocketLocalDGram* b = nullptr;
    KSocketLocalDGram* c = nullptr;
    RecordingHandler handler;
    KSocketSet set;
};

using Order = std::vector<KSocket*>;

TEST_F(SocketSetTest, DispatchesTheReadableSocketsInOrderEveryTime)
{
    for (KSocketLocalDGram* s : {a, b, c})
        ASSERT_EQ(set.Insert(s, &handler), 0);
    MakeReadable(b);
    EXPECT_EQ(Dispatch(), (Order {b}));
    MakeReadable(a);
    MakeReadable(c);
    EXPECT_EQ(Dispatch(), (Order {a, b, c}));
    EXPECT_EQ(Dispatch(), (Order {a, b, c}));
}

TEST_F(SocketSetTest, AFailingHandlerEndsTheDispatchAndTheNextStartsAfterIt)
{
    for (KSocketLocalDGram* s : {a, b, c}) {
        ASSERT_EQ(set.Insert(s, &handler), 0);
        MakeReadable(s);
    }
    handler.failFor = b;
    PlantSentinel();
    EXPECT_EQ(Dispatch(4701), (Order {a, b}));
    EXPECT_EQ(TreeCodes(), (std::vector<int> {77, 4701}));

    // Each dispatch starts after the socket whose handler failed last.
    EXPECT_EQ(Dispatch(4701), (Order {c, a, b}));
    handler.failFor = a;
    EXPECT_EQ(Dispatch(4701), (Order {c, a}));
    handler.failFor = nullptr;
    EXPECT_EQ(Dispatch(), (Order {b, c, a}));
    EXPECT_EQ(Dispatch(), (Order {b, c, a}));
}

TEST_F(SocketSetTest, InsertEraseAndClear)
{
    RecordingHandler other;
    for (KSocketLocalDGram* s : {a, b, c}) {
        ASSERT_EQ(set.Insert(s, &handler), 0);
        MakeReadable(s);
    }
    // A second insert keeps the place and takes the new handler.
    ASSERT_EQ(set.Insert(a, &other), 0);
    EXPECT_EQ(Dispatch(), (Order {b, c}));
    EXPECT_EQ(other.calls, (Order {a}));

    // A socket without a handler stays in the set and is passed by.
    ASSERT_EQ(set.Insert(b, nullptr), 0);
    EXPECT_EQ(Dispatch(), (Order {c}));

    EXPECT_EQ(set.Erase(c), 0);
    EXPECT_EQ(set.Erase(c), 0);
    EXPECT_EQ(set.Erase(&sender), 0);
    EXPECT_EQ(set.Erase(nullptr), 0);
    ASSERT_EQ(set.Insert(b, &handler), 0);
    EXPECT_EQ(Dispatch(), (Order {b}));

    PlantSentinel();
    EXPECT_EQ(set.Insert(nullptr, &handler), 4700);
    EXPECT_EQ(TreeCodes(), std::vector<int> {4700});

    set.Clear();
    bool timedOut = false;
    EXPECT_EQ(set.SelectReadable(0, 0, &timedOut), 0);
    EXPECT_TRUE(timedOut);
}

TEST_F(SocketSetTest, TimeOuts)
{
    // An empty set sleeps the time-out through.
    bool timedOut = false;
    KTimeStamp stamp;
    stamp.Start();
    EXPECT_EQ(set.SelectReadable(0, 250000, &timedOut), 0);
    EXPECT_GE(stamp.GetElapsedMs(), 250);
    EXPECT_TRUE(timedOut);

    // Nothing readable: a zero time-out polls once.
    ASSERT_EQ(set.Insert(a, &handler), 0);
    timedOut = false;
    EXPECT_EQ(set.SelectReadable(0, 0, &timedOut), 0);
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(set.SelectReadable(0, 20000), 0);
    EXPECT_TRUE(handler.calls.empty());

    // Without a time-out the wait lasts until a socket is readable.
    MakeReadable(a);
    timedOut = true;
    EXPECT_EQ(set.SelectReadable(-1, 0, &timedOut), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(handler.calls, (Order {a}));
}

TEST_F(SocketSetTest, DescriptorsOutsideTheSelectSetAreRefused)
{
    ASSERT_EQ(set.Insert(a, &handler), 0);
    MakeReadable(a);
    for (int descriptor : {-1, 1024, 5000}) {
        SCOPED_TRACE(descriptor);
        KSocket outside;
        outside.SetDescriptor(descriptor);
        ASSERT_EQ(set.Insert(&outside, &handler), 0);
        handler.calls.clear();
        EXPECT_EQ(set.SelectReadable(0, 0), 4701);
        EXPECT_EQ(TreeCodes(), (std::vector<int> {4001, 4701}));
        EXPECT_TRUE(handler.calls.empty());
        ASSERT_EQ(set.Erase(&outside), 0);
        outside.SetDescriptor(-1);
    }
    EXPECT_EQ(Dispatch(), (Order {a}));
}

TEST_F(SocketSetTest, NetworkObjectsAreWatchedThroughTheirSockets)
{
    // A datagram object on a free port, and a stream object around one end of a socket pair.
    KNetObjectEthernetUDP udp(256, 256, "127.0.0.1", 9, 0, true, false, 0, 0);
    ASSERT_TRUE(udp.IsOpen());
    sockaddr_in bound {};
    socklen_t size = sizeof bound;
    ASSERT_EQ(getsockname(udp.GetSocket()->GetDescriptor(), reinterpret_cast<sockaddr*>(&bound), &size), 0);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    auto end = std::make_unique<KSocketTCP>();
    end->SetDescriptor(pair[0]);
    KNetObjectEthernetTCP tcp(std::move(end), 256, 256, true, false, 0, 0, 1000, 1000);
    ASSERT_TRUE(tcp.IsOpen());

    ASSERT_EQ(set.Insert(udp, &handler), 0);
    ASSERT_EQ(set.Insert(tcp, &handler), 0);
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_port = bound.sin_port;
    destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(sendto(sender, "x", 1, 0, reinterpret_cast<sockaddr*>(&destination), sizeof destination), 1);
    ASSERT_EQ(write(pair[1], "y", 1), 1);
    pollfd entries[2] = {{udp.GetSocket()->GetDescriptor(), POLLIN, 0}, {pair[0], POLLIN, 0}};
    ASSERT_EQ(poll(entries, 2, 5000), 2);
    EXPECT_EQ(Dispatch(), (Order {udp.GetSocket(), tcp.GetSocket()}));

    EXPECT_EQ(set.Erase(udp), 0);
    EXPECT_EQ(Dispatch(), (Order {tcp.GetSocket()}));

    // An object without a socket (its port is taken) is refused as a null socket.
    KNetObjectEthernetUDP closed(256, 256, "127.0.0.1", 9, ntohs(bound.sin_port), true, false, 0, 0);
    ASSERT_FALSE(closed.IsOpen());
    PlantSentinel();
    EXPECT_EQ(set.Insert(closed, &handler), 4700);
    EXPECT_EQ(TreeCodes(), std::vector<int> {4700});
    EXPECT_EQ(set.Erase(closed), 0);
    EXPECT_EQ(Dispatch(), (Order {tcp.GetSocket()}));

    close(sender);
    close(pair[1]);
}

}
