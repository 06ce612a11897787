// The framework's network objects as the client API builds them: they reach the system
// through the client API's socket layer, report its failures with the framework's codes, and
// leave the process's signal dispositions alone.

#include "error/KErrorHandler.h"
#include "broken_pipe_support.h"
#include "framework/socket/socket_test_support.h"
#include "message/KMessageString.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net/KNetObjectEthernetUDP.h"
#include "peers/frame_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const char kResetText[] = "Windows socket error 10054 (WSAECONNRESET)\n \t Connection reset by peer.";

bool RootTextHas(const std::string& part)
{
    return KErrorHandler::GetInstance()->GetRootErrorText().find(part) != std::string::npos;
}

// Accepts one connection and drops it with a reset.
int ResetsItsConnection(framepeer::PeerContext& c)
{
    const int accepted = framepeer::AcceptOne(c.descriptor, 10000);
    if (accepted < 0)
        return 1;
    const linger abortive {1, 0};
    setsockopt(accepted, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    close(accepted);
    return 0;
}

TEST(ClientApiNetworkObjects, ResetConnectionIsLostWithoutASignal)
{
    const DefaultBrokenPipe fatal;

    uint16_t port = 0;
    framepeer::PeerProcess peer(framepeer::ListenLoopback(0, port), ResetsItsConnection);
    KNetObjectEthernetTCP net("127.0.0.1", port, 1024, 1024, false, true, 0, 20000, 5, 0, 2000, 1000);
    ASSERT_TRUE(net.IsOpen()) << ErrorTreeText();
    EXPECT_EQ(peer.Finish(), 0);
    bool ready = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready && std::chrono::steady_clock::now() < deadline)
        ASSERT_EQ(net.WaitForIncomingData(ready), 0);

    // The reset, then the broken pipe: both a lost connection, neither a signal.
    KMessageString text("after the reset", 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(net.Send(&text), KNetObjectEthernet::kErrorSend);
        EXPECT_EQ(TreeCodes(), (std::vector<int> {4024, KNetObjectEthernet::kErrorSend})) << attempt;
        EXPECT_TRUE(RootTextHas(kResetText)) << attempt;
        EXPECT_TRUE(net.IsConnectionLost());
    }

    EXPECT_TRUE(DefaultBrokenPipe::StillDefault());
}

TEST(ClientApiNetworkObjects, ReceiveFromAResetConnection)
{
    uint16_t port = 0;
    framepeer::PeerProcess peer(framepeer::ListenLoopback(0, port), ResetsItsConnection);
    KNetObjectEthernetTCP net("127.0.0.1", port, 1024, 1024, false, false, 5, 0, 5, 0, 2000, 1000);
    ASSERT_TRUE(net.IsOpen()) << ErrorTreeText();
    EXPECT_EQ(peer.Finish(), 0);
    KMessage* message = nullptr;
    EXPECT_EQ(net.Receive(message), KNetObjectEthernet::kErrorReceive);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4024, KNetObjectEthernet::kErrorReceive}));
    EXPECT_TRUE(RootTextHas(kResetText));
    EXPECT_TRUE(net.IsConnectionLost());
}

// A datagram object whose port another socket holds alone: the layer's error, the framework's
// codes.
TEST(ClientApiNetworkObjects, DatagramPortHeldByAnother)
{
    const int holder = framepeer::OpenUdp(0);
    ASSERT_GE(holder, 0);
    KNetObjectEthernetUDP net(256, 256, "127.0.0.1", 9, framepeer::LocalPort(holder), true, false, 0, 0);
    close(holder);
    EXPECT_FALSE(net.IsOpen());
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4018, KNetObjectEthernetUDP::kErrorOpening}));
    EXPECT_TRUE(RootTextHas("Windows socket error 10048 (WSAEADDRINUSE)"));
}

}
