// The client API's socket layer over Windows sockets: its errors as the Windows numbers and
// texts, and TCP (the plain and the bounded transfers, the end of sending) and UDP with a second
// Windows program over 127.0.0.1.

#include "api/net/KSocketLayer.h"
#include "peers/peer_program_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Handle {
    KSocketHandle socket = kNoSocket;
    ~Handle() { CloseSocket(socket); }
};

}

TEST(WindowsSocketLayer, RefusedConnectGives10061WithItsText)
{
    const unsigned short port = UnusedLoopbackPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(OpenClientSocketTCPStream("127.0.0.1", port), kNoSocket);
    EXPECT_EQ(GetLastSocketError(), 10061);
    EXPECT_STREQ(GetLastSocketErrorText(), "Windows socket error 10061 (WSAECONNREFUSED)\n \t Connection refused.");
}

TEST(WindowsSocketLayer, TcpEchoWithASecondProgram)
{
    // The layer's server socket takes a port it is given: one the system has just assigned.
    const unsigned short port = UnusedLoopbackPort();
    ASSERT_NE(port, 0);
    PeerProgram peer;
    ASSERT_TRUE(peer.Start("loopback_peer", {"tcp-echo", std::to_string(port)}));
    Handle connection;
    connection.socket = OpenServerSocketTCPStream(port);
    ASSERT_NE(connection.socket, kNoSocket) << GetLastSocketErrorText();
    ASSERT_EQ(SetTcpNoDelay(connection.socket), 1) << GetLastSocketErrorText();

    const std::string message = "through the layer";
    ASSERT_EQ(Send_Orvane(connection.socket, message.data(), static_cast<int>(message.size())),
              static_cast<int>(message.size())) << GetLastSocketErrorText();
    std::string echoed;
    char buffer[256];
    while (echoed.size() < message.size() && WaitForIncomingData_Orvane(connection.socket, 10, 0) == 1) {
        const int got = RecvNoWait_Orvane(connection.socket, buffer, sizeof buffer);
        if (got <= 0)
            break;
        echoed.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(echoed, message);

    // The bounded send and receive; a bounded receive that nothing comes to gives up as a
    // time-out.
    ASSERT_EQ(SendWithin_Orvane(connection.socket, message.data(), static_cast<int>(message.size()), 10000),
              static_cast<int>(message.size())) << GetLastSocketErrorText();
    echoed.clear();
    while (echoed.size() < message.size()) {
        const int got = RecvWithin_Orvane(connection.socket, buffer, sizeof buffer, 10000);
        ASSERT_GT(got, 0) << GetLastSocketErrorText();
        echoed.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(echoed, message);
    EXPECT_EQ(RecvWithin_Orvane(connection.socket, buffer, sizeof buffer, 50), -1);
    EXPECT_EQ(GetLastSocketError(), 10060);

    // On the blocking socket, a receive that never waits finds nothing more.
    EXPECT_EQ(RecvNoWait_Orvane(connection.socket, buffer, sizeof buffer), -1);
    EXPECT_EQ(GetLastSocketError(), 10035);

    // Non-blocking through FIONBIO: an empty receive would block.
    ASSERT_EQ(SetNonBlocking(connection.socket), 1);
    EXPECT_EQ(Recv_Orvane(connection.socket, buffer, sizeof buffer), -1);
    EXPECT_TRUE(IsWouldBlockError());
    GetWinsockErrorText();
    EXPECT_EQ(GetLastSocketError(), 10035);

    // The end of sending: the peer ends the connection too.
    ASSERT_EQ(ShutdownSend_Orvane(connection.socket), 0) << GetLastSocketErrorText();
    EXPECT_EQ(RecvWithin_Orvane(connection.socket, buffer, sizeof buffer, 10000), 0);

    CloseSocket(connection.socket);
    EXPECT_EQ(connection.socket, kNoSocket);
    EXPECT_EQ(peer.Finish(), 0);
}

TEST(WindowsSocketLayer, CallsOnNoSocketFailAtOnce)
{
    char buffer[4];
    EXPECT_EQ(WaitForIncomingData_Orvane(kNoSocket, 30, 0), -1);
    EXPECT_EQ(GetLastSocketError(), 10038);
    EXPECT_EQ(RecvNoWait_Orvane(kNoSocket, buffer, sizeof buffer), -1);
    EXPECT_EQ(GetLastSocketError(), 10038);
}

TEST(WindowsSocketLayer, UdpEchoWithASecondProgram)
{
    Handle datagrams;
    datagrams.socket = OpenSocketUDP_Orvane(false, 0);
    ASSERT_NE(datagrams.socket, kNoSocket) << GetLastSocketErrorText();
    const unsigned short port = BoundPort(datagrams.socket);
    ASSERT_NE(port, 0);

    PeerProgram peer;
    ASSERT_TRUE(peer.Start("loopback_peer", {"udp-echo", std::to_string(port)}));
    char buffer[2048];
    std::string sender;
    uint16_t senderPort = 0;
    ASSERT_EQ(WaitForIncomingData_Orvane(datagrams.socket, 10, 0), 1) << GetLastSocketErrorText();
    ASSERT_EQ(RecvDatagram_Orvane(datagrams.socket, buffer, sizeof buffer, sender, senderPort), 5)
        << GetLastSocketErrorText();
    EXPECT_EQ(std::string(buffer, 5), "ready");
    EXPECT_EQ(sender, "127.0.0.1");

    const std::string datagram = "a datagram and its echo";
    ASSERT_EQ(SendDatagram_Orvane(datagrams.socket, datagram.data(), static_cast<int>(datagram.size()), "127.0.0.1",
                                  senderPort),
              static_cast<int>(datagram.size())) << GetLastSocketErrorText();
    ASSERT_EQ(WaitForIncomingData_Orvane(datagrams.socket, 10, 0), 1) << GetLastSocketErrorText();
    const int got = RecvDatagram_Orvane(datagrams.socket, buffer, sizeof buffer, sender, senderPort);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got > 0 ? got : 0)), datagram);
    EXPECT_EQ(peer.Finish(), 0);
}
