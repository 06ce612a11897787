// The client API's socket layer on real sockets: what each call does, and the Windows socket
// error number and text it records when it fails.

#include "api/net/KSocketLayer.h"
#include "api/net/KSocketLayerTexts.h"
#include "peers/frame_peer.h"
#include "peers/self_connecting_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <iterator>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Nothing listens on this port of the test's own network.
const uint16_t kClosedPort = 50200;
const uint16_t kServerPort = 50201;
const uint16_t kDatagramPort = 50202;
const uint16_t kSenderPort = 50203;
// The server of a test whose side ends the connection first, which keeps the port a while.
const uint16_t kClosingServerPort = 50204;
const uint16_t kResetServerPort = 50205;
const uint16_t kSelfPort = 50210;

const char kRefusedText[] = "Windows socket error 10061 (WSAECONNREFUSED)\n \t Connection refused.";
const char kUnknownText[] = "Windows socket error \n \t Unknown error in TCP communication";

uint16_t LocalPort(KSocketHandle socket)
{
    sockaddr_in local {};
    socklen_t size = sizeof local;
    getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

// The layer's server socket on its port, once a client of the test's own has connected to it;
// the client's descriptor. The server listens and accepts in one call: the client connects once
// it listens.
int ServeOnePeer(KSocketHandle& server, uint16_t port = kServerPort)
{
    std::thread serving([&server, port] {
        server = OpenServerSocketTCPStream(port);
        // The layer's last error is the serving thread's own.
        if (server == kNoSocket)
            ADD_FAILURE() << "the server did not open: " << GetLastSocketErrorText();
    });
    const bool listening = framepeer::WaitForListener(port, 10000);
    const int client = listening ? framepeer::ConnectLoopback(port, 10000) : -1;
    serving.join();
    return client;
}

TEST(SocketLayer, RefusedConnectRecordsTheWindowsNumberAndText)
{
    EXPECT_EQ(OpenClientSocketTCPStream("127.0.0.1", kClosedPort), kNoSocket);
    EXPECT_EQ(GetLastSocketError(), 10061);
    EXPECT_STREQ(GetLastSocketErrorText(), kRefusedText);
}

// On loopback, a connect to a port where nothing listens ends connected to itself when the
// socket is given that very port as its own: the test network's ephemeral ports are narrowed so
// that it is. A plain socket shows that the case occurs; the layer refuses every such
// connection as a refused connect, and resets it, so that the port is free at once for the
// server that is to listen there. The connect itself succeeded and set no error number: the
// refusal is the layer's own, whatever an earlier call left in the system's error number and in
// the layer's last error.
TEST(SocketLayer, ConnectionToItselfIsARefusedConnect)
{
    const int attempts = 20;
    const framepeer::SelfConnectingPort self(kSelfPort, attempts);
    ASSERT_EQ(self.Error(), "");

    const int earlierErrors[] = {0, EAGAIN, EINPROGRESS, ECONNRESET, EACCES};
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const int earlier = earlierErrors[attempt % std::size(earlierErrors)];
        errno = earlier;
        GetWinsockErrorText();
        KSocketHandle socket = OpenClientSocketTCPStream("127.0.0.1", kSelfPort);
        EXPECT_EQ(socket, kNoSocket) << "attempt " << attempt << " took a connection to itself";
        CloseSocket(socket);
        EXPECT_EQ(GetLastSocketError(), 10061) << "attempt " << attempt << ", errno " << earlier << " before";
        EXPECT_STREQ(GetLastSocketErrorText(), kRefusedText);
    }
    EXPECT_TRUE(framepeer::ServerCouldListen(kSelfPort)) << "the refused connections still hold port " << kSelfPort;
}

// The system's error numbers become the Windows socket library's; a number that library does
// not know keeps its own and shows the unknown-error text.
TEST(SocketLayer, ErrorsAsTheWindowsSocketLibraryNamesThem)
{
    struct Case {
        int systemError;
        int number;
        std::string text;
    };
    const std::vector<Case> cases {
        {ECONNREFUSED, 10061, kRefusedText},
        {ECONNRESET, 10054, "Windows socket error 10054 (WSAECONNRESET)\n \t Connection reset by peer."},
        {EPIPE, 10054, "Windows socket error 10054 (WSAECONNRESET)\n \t Connection reset by peer."},
        {EAGAIN, 10035, "Windows socket error 10035 (WSAEWOULDBLOCK)\n \t Operation would block."},
        {EADDRINUSE, 10048, "Windows socket error 10048 (WSAEADDRINUSE)\n \t The specified address is already in use."},
        {EBADF, 10009, "Windows socket error 10009 (WSAEBADF)\n \t Bad file number."},
        {EHOSTUNREACH, 10065, "Windows socket error 10065 (WSAEHOSTUNREACH)\n \t No route to host."},
        {EACCES, 10013, kUnknownText},
        {EPERM, EPERM, kUnknownText},
    };
    for (const Case& c : cases) {
        errno = c.systemError;
        GetWinsockErrorText();
        EXPECT_EQ(errno, c.systemError) << "recording leaves the error alone";
        EXPECT_EQ(IsWouldBlockError(), c.number == 10035) << c.number;
        EXPECT_EQ(GetLastSocketError(), c.number) << c.systemError;
        EXPECT_EQ(GetLastSocketErrorText(), c.text) << c.systemError;
    }
}

TEST(SocketLayer, TextsOfTheNumbersWithoutASystemError)
{
    EXPECT_EQ(KSocketLayerErrorText(10093),
              "Windows socket error 10093 (WSANOTINITIALISED)\n \t Winsock not initialized. This message is returned "
              "by any function except WSAStartup(, indicating that a successful WSAStartup( has not yet been "
              "performed.");
    EXPECT_EQ(KSocketLayerErrorText(11004),
              "Windows socket error 11004 (WSANO_DATA)\n \t Valid name, no data record of requested type. This error "
              "indicates that the key (name, address, and so on was not found.");
    EXPECT_EQ(KSocketLayerErrorText(10059), "Windows socket error 10059 (WSAETOOMANYREFS)\n \t Too many references");
    for (int number : {0, 10000, 10066, 10100, 11000, 11005, -1})
        EXPECT_EQ(KSocketLayerErrorText(number), kUnknownText) << number;
}

TEST(SocketLayer, ClosingNoSocketDoesNothing)
{
    OpenClientSocketTCPStream("127.0.0.1", kClosedPort);
    KSocketHandle none = kNoSocket;
    CloseSocket(none);
    EXPECT_EQ(none, kNoSocket);
    EXPECT_EQ(GetLastSocketError(), 10061);
}

// The server waits for its one peer, keeps only that connection and takes no second one.
TEST(SocketLayer, ServerAcceptsOnePeerAndClosesItsListener)
{
    KSocketHandle server = kNoSocket;
    const int client = ServeOnePeer(server);
    ASSERT_GE(client, 0);
    ASSERT_NE(server, kNoSocket);

    int size = 0;
    socklen_t length = sizeof size;
    ASSERT_EQ(getsockopt(server, SOL_SOCKET, SO_RCVBUF, &size, &length), 0);
    EXPECT_GE(size, 131070);

    EXPECT_EQ(Send_Orvane(server, "hello", 5), 5) << GetLastSocketErrorText();
    std::string bytes;
    ASSERT_TRUE(framepeer::ReadExactly(client, 5, bytes, 10000));
    EXPECT_EQ(bytes, "hello");
    ASSERT_TRUE(framepeer::WriteAll(client, "back"));
    char buffer[16] = {};
    EXPECT_EQ(Recv_Orvane(server, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "back");

    EXPECT_EQ(OpenClientSocketTCPStream("127.0.0.1", kServerPort), kNoSocket);
    EXPECT_EQ(GetLastSocketError(), 10061);

    close(client);
    EXPECT_EQ(Recv_Orvane(server, buffer, sizeof buffer), 0);
    CloseSocket(server);
    EXPECT_EQ(server, kNoSocket);
}

// A receive that never waits takes what has arrived on a blocking socket, says would-block when
// nothing has, and sees the peer's close.
TEST(SocketLayer, ReceiveWithoutWaitingOnABlockingSocket)
{
    KSocketHandle server = kNoSocket;
    const int client = ServeOnePeer(server);
    ASSERT_GE(client, 0);
    ASSERT_NE(server, kNoSocket);

    char buffer[16] = {};
    EXPECT_EQ(RecvNoWait_Orvane(server, buffer, sizeof buffer), -1);
    EXPECT_EQ(GetLastSocketError(), 10035);
    EXPECT_STREQ(GetLastSocketErrorText(), "Windows socket error 10035 (WSAEWOULDBLOCK)\n \t Operation would block.");
    ASSERT_TRUE(framepeer::WriteAll(client, "ready"));
    ASSERT_EQ(WaitForIncomingData_Orvane(server, 10, 0), 1);
    EXPECT_EQ(RecvNoWait_Orvane(server, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "ready");
    close(client);
    ASSERT_EQ(WaitForIncomingData_Orvane(server, 10, 0), 1);
    EXPECT_EQ(RecvNoWait_Orvane(server, buffer, sizeof buffer), 0);
    CloseSocket(server);
}

// The bounded receive and send wait their time for a byte, or for room, and then fail as a
// time-out; the send takes what fits. After the end of sending the peer reads to the end of the
// stream, and the bounded receive sees the peer's close.
TEST(SocketLayer, BoundedTransfersAndTheEndOfSending)
{
    KSocketHandle server = kNoSocket;
    const int client = ServeOnePeer(server, kClosingServerPort);
    ASSERT_GE(client, 0);
    ASSERT_NE(server, kNoSocket);

    std::vector<char> buffer(1 << 20, 'x');
    EXPECT_EQ(RecvWithin_Orvane(server, buffer.data(), 16, 50), -1);
    EXPECT_EQ(GetLastSocketError(), 10060);
    EXPECT_STREQ(GetLastSocketErrorText(), "Windows socket error 10060 (WSAETIMEDOUT)\n \t Connection timed out.");

    // The client reads nothing: the connection's buffers fill, and then no room comes.
    std::size_t sent = 0;
    for (int count = 0; count >= 0;) {
        count = SendWithin_Orvane(server, buffer.data(), static_cast<int>(buffer.size()), 50);
        sent += count > 0 ? static_cast<std::size_t>(count) : 0;
        ASSERT_LT(sent, std::size_t {1} << 30) << "the sends never stopped";
    }
    EXPECT_EQ(GetLastSocketError(), 10060);
    EXPECT_GT(sent, 0u);

    ASSERT_EQ(ShutdownSend_Orvane(server), 0);
    std::size_t read = 0;
    for (ssize_t n = 1; n > 0;) {
        ASSERT_TRUE(framepeer::WaitReadable(client, std::chrono::steady_clock::now() + std::chrono::seconds(10)));
        n = ::read(client, buffer.data(), buffer.size());
        read += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    EXPECT_EQ(read, sent);
    close(client);
    EXPECT_EQ(RecvWithin_Orvane(server, buffer.data(), 16, 10000), 0);
    CloseSocket(server);
}

// A peer that resets the connection before this side ends its sending: the shutdown fails with
// the reset, which is what happened, and not as a connection that is not connected.
TEST(SocketLayer, EndOfSendingAfterThePeersResetReportsTheReset)
{
    KSocketHandle server = kNoSocket;
    const int client = ServeOnePeer(server, kResetServerPort);
    ASSERT_GE(client, 0);
    ASSERT_NE(server, kNoSocket);

    const linger abortive {1, 0};
    ASSERT_EQ(setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive), 0);
    close(client);
    // The reset has come once the socket is readable; nothing has read it yet.
    ASSERT_EQ(WaitForIncomingData_Orvane(server, 10, 0), 1);
    EXPECT_EQ(ShutdownSend_Orvane(server), -1);
    EXPECT_EQ(GetLastSocketError(), 10054);
    EXPECT_STREQ(GetLastSocketErrorText(), "Windows socket error 10054 (WSAECONNRESET)\n \t Connection reset by peer.");
    CloseSocket(server);
}

// A socket that is gone fails every call at once, with the error of a socket that is none. Each
// wait is given a day: one that sat out its time-out instead would hold the test for the day,
// which no load of the machine stretches a call that returns at once to.
TEST(SocketLayer, CallsOnNoSocketFailAtOnce)
{
    constexpr int kDaySeconds = 24 * 60 * 60;
    char buffer[4];
    EXPECT_EQ(WaitForIncomingData_Orvane(kNoSocket, kDaySeconds, 0), -1);
    EXPECT_EQ(GetLastSocketError(), 10009);
    EXPECT_EQ(Recv_Orvane(kNoSocket, buffer, sizeof buffer), -1);
    EXPECT_EQ(GetLastSocketError(), 10009);
    EXPECT_EQ(RecvNoWait_Orvane(kNoSocket, buffer, sizeof buffer), -1);
    EXPECT_EQ(GetLastSocketError(), 10009);
    EXPECT_EQ(RecvWithin_Orvane(kNoSocket, buffer, sizeof buffer, kDaySeconds * 1000), -1);
    EXPECT_EQ(GetLastSocketError(), 10009);
    EXPECT_EQ(SendWithin_Orvane(kNoSocket, buffer, sizeof buffer, kDaySeconds * 1000), -1);
    EXPECT_EQ(GetLastSocketError(), 10009);
}

TEST(SocketLayer, BlockingDatagramReceiveWaitsForItsDatagram)
{
    KSocketHandle socket = OpenSocketUDP_Orvane(false, kDatagramPort);
    ASSERT_NE(socket, kNoSocket) << GetLastSocketErrorText();
    const int sender = framepeer::OpenUdp(kSenderPort);
    ASSERT_GE(sender, 0);
    std::thread sending([sender] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        framepeer::SendDatagram(sender, kDatagramPort, "datagram");
    });

    char buffer[64] = {};
    std::string address = "unchanged";
    uint16_t port = 0;
    const int received = RecvDatagram_Orvane(socket, buffer, sizeof buffer, address, port);
    sending.join();
    EXPECT_EQ(received, 8);
    EXPECT_EQ(std::string(buffer, 8), "datagram");
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, kSenderPort);
    close(sender);
    CloseSocket(socket);
}

// Several sockets may share a datagram port, which needs the reuse option as the system takes
// it; a non-blocking one with nothing waiting says it would block and hands out no sender.
TEST(SocketLayer, DatagramSocketsShareTheirPortAndMayNotBlock)
{
    KSocketHandle first = OpenSocketUDP_Orvane(true, kDatagramPort);
    KSocketHandle second = OpenSocketUDP_Orvane(true, kDatagramPort);
    ASSERT_NE(first, kNoSocket) << GetLastSocketErrorText();
    ASSERT_NE(second, kNoSocket) << GetLastSocketErrorText();

    char buffer[8];
    std::string address = "unchanged";
    uint16_t port = 7;
    EXPECT_EQ(RecvDatagram_Orvane(first, buffer, sizeof buffer, address, port), -1);
    EXPECT_TRUE(IsWouldBlockError());
    EXPECT_EQ(GetLastSocketError(), 10035);
    EXPECT_EQ(address, "unchanged");
    EXPECT_EQ(port, 7);
    EXPECT_EQ(WaitForIncomingData_Orvane(first, 0, 20000), 0);
    CloseSocket(first);
    CloseSocket(second);
}

// Descriptor 0 is an ordinary socket here once standard input is closed.
TEST(SocketLayer, DescriptorZeroIsASocket)
{
    const int savedInput = dup(0);
    ASSERT_GE(savedInput, 0);
    close(0);
    KSocketHandle socket = OpenSocketUDP_Orvane(true, 0);
    EXPECT_EQ(socket, 0);
    if (socket == 0) {
        const uint16_t port = LocalPort(socket);
        EXPECT_EQ(SendDatagram_Orvane(socket, "self", 4, "127.0.0.1", port), 4);
        EXPECT_EQ(WaitForIncomingData_Orvane(socket, 10, 0), 1);
        char buffer[8];
        std::string address;
        uint16_t sender = 0;
        EXPECT_EQ(RecvDatagram_Orvane(socket, buffer, sizeof buffer, address, sender), 4);
        EXPECT_EQ(sender, port);
        CloseSocket(socket);
        EXPECT_EQ(socket, kNoSocket);
        EXPECT_EQ(fcntl(0, F_GETFD), -1);
    }
    dup2(savedInput, 0);
    close(savedInput);
}

// An option that fails closes the socket, and the caller's handle no longer names it.
TEST(SocketLayer, FailedOptionClosesTheSocketAndClearsTheHandle)
{
    KSocketHandle datagrams = OpenSocketUDP_Orvane(true, 0);
    ASSERT_NE(datagrams, kNoSocket) << GetLastSocketErrorText();
    const KSocketHandle number = datagrams;
    EXPECT_EQ(SetTcpNoDelay(datagrams), 0);
    EXPECT_EQ(datagrams, kNoSocket);
    EXPECT_EQ(fcntl(number, F_GETFD), -1);
    EXPECT_NE(GetLastSocketError(), 0);

    KSocketHandle closed = number;
    EXPECT_EQ(SetNonBlocking(closed), 0);
    EXPECT_EQ(closed, kNoSocket);
    EXPECT_EQ(GetLastSocketError(), 10009);

    EXPECT_EQ(Send_Orvane(kNoSocket, "x", 1), -1);
    EXPECT_EQ(GetLastSocketError(), 10009);
    EXPECT_EQ(Send_Orvane(kNoSocket, "x", -1), -1);
    EXPECT_EQ(GetLastSocketError(), 10022);
}

// Each thread sees its own last error.
TEST(SocketLayer, LastErrorIsKeptPerThread)
{
    OpenClientSocketTCPStream("127.0.0.1", kClosedPort);
    int otherNumber = 0;
    std::string otherText;
    std::thread other([&] {
        otherNumber = GetLastSocketError();
        errno = ECONNRESET;
        GetWinsockErrorText();
        otherText = GetLastSocketErrorText();
    });
    other.join();
    EXPECT_EQ(otherNumber, 0);
    EXPECT_EQ(otherText, "Windows socket error 10054 (WSAECONNRESET)\n \t Connection reset by peer.");
    EXPECT_EQ(GetLastSocketError(), 10061);
    EXPECT_STREQ(GetLastSocketErrorText(), kRefusedText);
}

}
