// TCP sockets against real connections on loopback and on eth0 of the test network.

#include "error_tree_text.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "peers/frame_peer.h"
#include "peers/self_connecting_port.h"
#include "socket/KSocketTCP.h"
#include "socket/KSocketUDP.h"
#include "socket_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <netdb.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const uint16_t kPort = 50020;

// A connected pair on loopback: the client as OpenClientSocket leaves it (non-blocking) and
// the server side accepted from a listening socket.
struct Connection {
    KSocketTCP listener;
    KSocketTCP client;
    std::unique_ptr<KSocketTCP> server;

    void Open(uint16_t port = kPort)
    {
        ASSERT_EQ(listener.OpenServerSocket(port, 4), 0) << ErrorTreeText();
        ASSERT_EQ(client.OpenClientSocket("127.0.0.1", port, 5, 0), 0) << ErrorTreeText();
        KSocketTCP* accepted = nullptr;
        ASSERT_EQ(listener.AcceptConnection(&accepted, 5, 0), 0) << ErrorTreeText();
        ASSERT_NE(accepted, nullptr);
        server.reset(accepted);
    }
};

// Receives until the count is reached or the peer stops sending within the deadline.
std::string ReceiveAll(KSocketTCP& socket, std::size_t count)
{
    std::string data;
    char buffer[4096];
    while (data.size() < count) {
        bool ready = false;
        if (socket.WaitForIncomingData(&ready, 5, 0) != 0 || !ready)
            break;
        int received = 0;
        const int result = socket.Receive(buffer, sizeof buffer, &received);
        if (result == 4051)
            continue;
        if (result != 0 || received == 0)
            break;
        data.append(buffer, received);
    }
    return data;
}

// The server side closes abortively; the client waits until it has seen the reset.
void ResetByPeer(Connection& c)
{
    const linger abortive {1, 0};
    ASSERT_EQ(setsockopt(c.server->GetDescriptor(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive), 0);
    c.server.reset();
    bool ready = false;
    ASSERT_EQ(c.client.WaitForIncomingData(&ready, 5, 0), 0);
    ASSERT_TRUE(ready);
}

const KLogRecord& Record(uint32_t back)
{
    KLogger* logger = KLogger::GetInstance();
    return logger->GetRecords()[(logger->GetCount() - back) % logger->GetCapacity()];
}

}

TEST(SocketTCP, LoopbackExchangeBothWays)
{
    Connection c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    ASSERT_EQ(c.server->SetBlocking(), 0);

    const std::string request = "request over loopback";
    int sent = 0;
    ASSERT_EQ(c.client.Send(request.data(), static_cast<int>(request.size()), &sent), 0) << ErrorTreeText();
    EXPECT_EQ(sent, static_cast<int>(request.size()));
    EXPECT_EQ(ReceiveAll(*c.server, request.size()), request) << ErrorTreeText();

    std::string reply(100000, 'r');
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<char>('a' + i % 26);
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < reply.size()) {
            int n = 0;
            if (c.server->Send(reply.data() + done, static_cast<int>(reply.size() - done), &n) != 0)
                break;
            done += n;
        }
    });
    EXPECT_EQ(ReceiveAll(c.client, reply.size()), reply) << ErrorTreeText();
    writer.join();
    EXPECT_FALSE(c.client.IsConnectionLost());
}

TEST(SocketTCP, ServerForOneClientKeepsOnlyTheConnection)
{
    KSocketTCP server;
    std::atomic<bool> connected {false};
    std::thread client([&] {
        // The server listens and accepts in one call: the client connects once it listens.
        if (!framepeer::WaitForListener(kPort + 1, 10000))
            return;
        for (int attempt = 0; attempt < 500 && !connected; ++attempt) {
            KSocketTCP socket;
            if (socket.OpenClientSocket("192.0.2.1", kPort + 1, 1, 0) == 0) {
                connected = true;
                int sent = 0;
                socket.Send("hi", 2, &sent);
                bool ready = false;
                socket.WaitForIncomingData(&ready, 5, 0);  // until the server closes
                return;
            }
            usleep(10000);
        }
    });
    ASSERT_EQ(server.OpenServerSocketAndConnect(kPort + 1, 10, 0), 0) << ErrorTreeText();
    EXPECT_EQ(ReceiveAll(server, 2), "hi") << ErrorTreeText();
    server.Close();
    client.join();
    EXPECT_TRUE(connected);

    // No listening socket remains on the port.
    KSocketTCP probe;
    EXPECT_EQ(probe.OpenClientSocket("127.0.0.1", kPort + 1, 2, 0), 4202);
}

TEST(SocketTCP, RefusedConnectFailsWithTheRefusal)
{
    KSocketTCP socket;
    EXPECT_EQ(socket.OpenClientSocket("127.0.0.1", 1, 2, 0), 4202);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4031, 4202}));
    EXPECT_EQ(socket.GetLastError(), 4031);
    EXPECT_EQ(socket.GetDescriptor(), -1);
    EXPECT_FALSE(KSocket::IsConnectionLostError(4031));
    EXPECT_TRUE(socket.IsConnectionLost());  // closed
}

// On loopback, a connect to a port where nothing listens ends connected to itself when the
// socket is given that very port as its own: the test network's ephemeral ports are narrowed so
// that it is. A plain socket shows that the case occurs; the socket class, and the test peers'
// connect, refuse every such connection as a refused connect, and reset it, so that the port is
// free at once for the server that is to listen there. The refusal is the class's own,
// whatever error number an earlier call left behind.
TEST(SocketTCP, ConnectionToItselfIsARefusedConnect)
{
    const uint16_t port = kPort + 10;
    const int attempts = 20;
    const framepeer::SelfConnectingPort self(port, attempts);
    ASSERT_EQ(self.Error(), "");

    const int earlierErrors[] = {0, EAGAIN, EINPROGRESS, ECONNRESET, EACCES};
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const int earlier = earlierErrors[attempt % std::size(earlierErrors)];
        KSocketTCP socket;
        errno = earlier;
        ASSERT_EQ(socket.OpenClientSocket("127.0.0.1", port, 5, 0), 4202)
            << "attempt " << attempt << ", errno " << earlier << " before" << ErrorTreeText();
        EXPECT_EQ(TreeCodes(), (std::vector<int> {4031, 4202}));
        EXPECT_EQ(socket.GetLastError(), 4031);
        EXPECT_EQ(socket.GetDescriptor(), -1);
    }
    EXPECT_TRUE(framepeer::ServerCouldListen(port)) << "the refused connections still hold port " << port;
    EXPECT_EQ(framepeer::ConnectLoopback(port, 100), -1) << "the test peers' connect took a connection to itself";
    EXPECT_TRUE(framepeer::ServerCouldListen(port)) << "the test peers' refused connections still hold port " << port;
}

TEST(SocketTCP, ConnectWithoutAnswerTimesOutAndStaysOpen)
{
    KSocketTCP socket;
    // Nobody owns 192.0.2.2 on eth0: the attempt hangs in address resolution.
    EXPECT_EQ(socket.OpenClientSocket("192.0.2.2", kPort, 0, 200000), 4210);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4210}));
    EXPECT_NE(socket.GetDescriptor(), -1);
    EXPECT_EQ(socket.OpenClientSocket("127.0.0.1", kPort, 1, 0), 4203);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4203}));
    const KLogRecord& r = Record(0);
    EXPECT_EQ(r.eventType, kLogRootError);
    EXPECT_EQ(r.code, 4203);
    EXPECT_EQ(r.classNumber, 42);
    EXPECT_EQ(r.object, KLogger::Identity(&socket));
}

TEST(SocketTCP, PeerResetIsALostConnection)
{
    Connection c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    ASSERT_NO_FATAL_FAILURE(ResetByPeer(c));
    int sent = -1;
    EXPECT_EQ(c.client.Send("x", 1, &sent), 4207);
    EXPECT_EQ(sent, 0);
    const std::vector<int> codes = TreeCodes();
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_TRUE(codes[0] == 4024 || codes[0] == 4052) << codes[0];
    EXPECT_EQ(codes[1], 4207);
    EXPECT_TRUE(c.client.IsConnectionLost());
    EXPECT_NE(c.client.GetDescriptor(), -1);  // a failed send does not close

    // The events: Root_error of class 40 and Cascade_error of class 42, both for the socket.
    EXPECT_EQ(Record(1).eventType, kLogRootError);
    EXPECT_EQ(Record(1).classNumber, 40);
    EXPECT_EQ(Record(1).object, KLogger::Identity(&c.client));
    EXPECT_EQ(Record(0).eventType, kLogCascadeError);
    EXPECT_EQ(Record(0).code, 4207);
    EXPECT_EQ(Record(0).classNumber, 42);

    // A send after a reset sees the reset or the broken pipe, never a signal that ends us.
    EXPECT_EQ(c.client.Send("x", 1, &sent), 4207);
    EXPECT_TRUE(c.client.IsConnectionLost());
}

TEST(SocketTCP, ResetSeenByReceiveCarriesTheResetText)
{
    Connection c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    ASSERT_NO_FATAL_FAILURE(ResetByPeer(c));
    char buffer[16];
    int received = -1;
    EXPECT_EQ(c.client.Receive(buffer, sizeof buffer, &received), 4208);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4024, 4208}));
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "Socket error  \n\t Connection reset by peer. The remote peer forced the session to be closed. "
              "(T850_ECONNRESET)");
    EXPECT_TRUE(c.client.IsConnectionLost());
}

TEST(SocketTCP, OrderlyCloseAndWouldBlock)
{
    Connection c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    char buffer[16];
    int received = -1;

    PlantSentinel();
    EXPECT_EQ(c.client.Receive(buffer, sizeof buffer, &received), 4051);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(c.client.GetLastError(), 4051);
    EXPECT_TRUE(TreeIsSentinel());
    EXPECT_FALSE(c.client.IsConnectionLost());

    bool ready = true;
    EXPECT_EQ(c.client.WaitForIncomingData(&ready, 0, 0), 0);
    EXPECT_FALSE(ready);

    c.server->Close();
    ASSERT_EQ(c.client.WaitForIncomingData(&ready, 5, 0), 0);
    EXPECT_TRUE(ready);
    received = -1;
    EXPECT_EQ(c.client.Receive(buffer, sizeof buffer, &received), 0) << ErrorTreeText();
    EXPECT_EQ(received, 0);
}

TEST(SocketTCP, SendThatWouldBlockLeavesTheTreeAlone)
{
    Connection c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    PlantSentinel();
    const std::string chunk(65536, 'x');
    int result = 0;
    for (int i = 0; i < 10000 && result == 0; ++i) {
        int sent = 0;
        result = c.client.Send(chunk.data(), static_cast<int>(chunk.size()), &sent);
    }
    EXPECT_EQ(result, 4051);
    EXPECT_TRUE(TreeIsSentinel());
}

TEST(SocketTCP, NegativeLengthsAreRefused)
{
    Connection c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    char buffer[4];
    int count = -1;
    EXPECT_EQ(c.client.Receive(buffer, -1, &count), 4208);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4004, 4208}));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(c.client.Send(buffer, -5, &count), 4207);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4004, 4207}));
}

TEST(SocketTCP, PortInUse)
{
    KSocketTCP holder;
    ASSERT_EQ(holder.OpenServerSocket(kPort + 2, 1), 0) << ErrorTreeText();

    KSocketTCP server;
    EXPECT_EQ(server.OpenServerSocketAndConnect(kPort + 2, 0, 0), 4200);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4018, 4204, 4200}));
    EXPECT_EQ(server.GetDescriptor(), -1);

    KSocketTCP again;
    EXPECT_EQ(again.OpenServerSocket(kPort + 2, 1), 4204);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4018, 4204}));
    EXPECT_EQ(again.GetLastError(), 4018);

    EXPECT_EQ(holder.OpenServerSocket(kPort + 3, 1), 4205);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4205}));
}

TEST(SocketTCP, ServerWithoutClientTimesOutAndKeepsListening)
{
    KSocketTCP server;
    EXPECT_EQ(server.OpenServerSocketAndConnect(kPort + 4, 0, 50000), 4201);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4201}));
    ASSERT_NE(server.GetDescriptor(), -1);

    KSocketTCP* accepted = reinterpret_cast<KSocketTCP*>(&server);
    EXPECT_EQ(server.AcceptConnection(&accepted, 0, 0), 0) << ErrorTreeText();
    EXPECT_EQ(accepted, nullptr);

    KSocketTCP client;
    ASSERT_EQ(client.OpenClientSocket("127.0.0.1", kPort + 4, 5, 0), 0) << ErrorTreeText();
    ASSERT_EQ(server.AcceptConnection(&accepted, 5, 0), 0) << ErrorTreeText();
    ASSERT_NE(accepted, nullptr);
    std::unique_ptr<KSocketTCP> owned(accepted);
    int sent = 0;
    ASSERT_EQ(owned->Send("ok", 2, &sent), 0) << ErrorTreeText();
    EXPECT_EQ(ReceiveAll(client, 2), "ok") << ErrorTreeText();
}

TEST(SocketTCP, AcceptOnAClosedSocketFails)
{
    KSocketTCP socket;
    KSocketTCP* accepted = nullptr;
    EXPECT_EQ(socket.AcceptConnection(&accepted, 0, 0), 4206);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4001, 4206}));
    EXPECT_EQ(accepted, nullptr);
    bool ready = true;
    EXPECT_EQ(socket.WaitForIncomingData(&ready, 0, 0), 4209);
    EXPECT_TRUE(ready);  // not written on failure
}

TEST(SocketOptions, FailuresCloseWhereTheyShould)
{
    // Socket options on a pipe fail with "not a socket".
    struct Case {
        const char* name;
        int (KSocket::*set)();
        int code;
        bool closes;
    };
    const Case cases[] = {
        {"SetMinimumLatency", &KSocket::SetMinimumLatency, 4110, true},
        {"SetKeepAlive", &KSocket::SetKeepAlive, 4119, true},
        {"SetBigReceiveBuffer", &KSocket::SetBigReceiveBuffer, 4111, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        KSocket socket;
        socket.SetDescriptor(ends[0]);
        EXPECT_EQ((socket.*c.set)(), c.code);
        EXPECT_EQ(TreeCodes(), (std::vector<int> {4008, c.code}));
        EXPECT_EQ(socket.GetDescriptor() == -1, c.closes);
        EXPECT_TRUE(socket.IsConnectionLost());  // 4008 is a lost-connection code
        close(ends[1]);
    }
}

TEST(SocketOptions, BlockingModeOnAClosedSocket)
{
    KSocket socket;
    EXPECT_EQ(socket.SetNonBlocking(), 4109);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4001, 4120, 4109}));
    EXPECT_EQ(socket.SetBlocking(), 4121);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4001, 4120, 4121}));
}

TEST(SocketOptions, ShutdownModesAreNotAvailable)
{
    KSocket socket;
    EXPECT_EQ(socket.SetGracefulShutdown(), 4122);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {1, 4122}));
    EXPECT_EQ(Record(1).classNumber, 0);
    EXPECT_EQ(Record(0).classNumber, 41);
    EXPECT_EQ(socket.SetAbortiveShutdown(), 4123);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {1, 4123}));
}

TEST(SocketOptions, MinimumLatencyAndKeepAliveOnAConnection)
{
    Connection c;
    ASSERT_NO_FATAL_FAILURE(c.Open());
    EXPECT_EQ(c.client.SetMinimumLatency(), 0);
    EXPECT_EQ(c.client.SetKeepAlive(), 0);
    int value = 0;
    socklen_t size = sizeof value;
    ASSERT_EQ(getsockopt(c.client.GetDescriptor(), IPPROTO_TCP, TCP_NODELAY, &value, &size), 0);
    EXPECT_EQ(value, 1);
}

TEST(SocketHost, GetHostByName)
{
    hostent* entry = nullptr;
    ASSERT_EQ(KSocket::GetHostByName("localhost", &entry), 0);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->h_addrtype, AF_INET);
    unsigned char loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(entry->h_addr_list[0], loopback, 4), 0);

    const uint32_t count = KLogger::GetInstance()->GetCount();
    EXPECT_EQ(KSocket::GetHostByName("no-such-host.invalid", &entry), 4112);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetLastIndex(), 1);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorCodeAt(1), 4112);
    // Only an unknown error number may leave its timing point; no error events.
    for (uint32_t back = 0; back < KLogger::GetInstance()->GetCount() - count; ++back)
        EXPECT_EQ(Record(back).eventType, kLogTimingPoint);
}

TEST(SocketHost, TheEntryIsTheCallersOwnCopy)
{
    // The resolver's record belongs to the socket library, which the lookup releases before
    // it returns; the entry handed out stays as it was when the resolver is used again.
    hostent* entry = nullptr;
    ASSERT_EQ(KSocket::GetHostByName("localhost", &entry), 0);
    ASSERT_NE(gethostbyname("192.0.2.5"), nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->h_name, "localhost");
    ASSERT_EQ(entry->h_length, 4);
    ASSERT_NE(entry->h_addr_list[0], nullptr);
    const unsigned char loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(entry->h_addr_list[0], loopback, 4), 0);
    ASSERT_NE(entry->h_aliases, nullptr);

    // A later lookup of the same thread takes the copy's place.
    ASSERT_EQ(KSocket::GetHostByName("192.0.2.6", &entry), 0);
    const unsigned char documentation[4] = {192, 0, 2, 6};
    ASSERT_NE(entry->h_addr_list[0], nullptr);
    EXPECT_EQ(std::memcmp(entry->h_addr_list[0], documentation, 4), 0);
    EXPECT_EQ(entry->h_addr_list[1], nullptr);
}
