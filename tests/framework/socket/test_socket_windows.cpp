// The socket classes over Windows sockets 2.2: the Windows error numbers, the start-up, and
// TCP and UDP between this program and a second Windows program over 127.0.0.1, on ports the
// system assigns.

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "error_tree_text.h"
#include "peers/peer_program_windows.h"
#include "socket/KSocket.h"
#include "socket/KSocketError.h"
#include "socket/KSocketTCP.h"
#include "socket/KSocketUDP.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Receives until the count has come or the wait gives up.
std::string ReceiveExactly(KSocketTCP& socket, std::size_t count)
{
    std::string received;
    char buffer[4096];
    while (received.size() < count) {
        // TCP keeps no message boundaries, so the bytes may come in any number of pieces. On an
        // error or timeout the short string is returned, and the caller's comparison fails.
        bool ready = false;
        if (socket.WaitForIncomingData(&ready, 10, 0) != 0 || !ready)
            break;
        int got = 0;
        // Zero bytes without an error means that the peer has closed its side, so no more will
        // come.
        if (socket.Receive(buffer, sizeof buffer, &got) != 0 || got == 0)
            break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
}

bool WaitReadable(int descriptor, int seconds)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(descriptor), &readable);
    timeval timeout {seconds, 0};
    // Windows ignores the first argument of select, hence the 0. A timeout gives 0 and an error a
    // negative value, and both count as not readable.
    return select(0, &readable, nullptr, nullptr, &timeout) == 1;
}

}

TEST(WindowsSocketErrors, TheSocketLibrarysLastErrorIsTranslated)
{
    struct Case {
        int number;
        int code;
    };
    // In order: connection refused, connection reset, would block, library not started, address
    // family not supported, and no error at all. The last two share the code 4048.
    const Case cases[] = {{10061, 4031}, {10054, 4024}, {10035, 4051}, {10093, 4049}, {10047, 4048}, {0, 4048}};
    for (const Case& c : cases) {
        // The translation takes no argument and reads the thread's last socket error, so the
        // number must be set right before each call.
        WSASetLastError(c.number);
        EXPECT_EQ(SocketErrorToT850Error(), c.code) << c.number;
    }
}

TEST(WindowsSocketLibrary, AcquiredAndReleasedInPairs)
{
    ASSERT_EQ(KSocket::AcquireSocketLibrary(), 0);
    {
        // Each socket holds the library for its life, so releasing the caller's hold leaves
        // the socket's intact.
        KSocketUDP socket;
        // Two holds exist here, the caller's and the socket's. This drops the first, and the end
        // of the block drops the second.
        KSocket::ReleaseSocketLibrary();
        EXPECT_EQ(socket.Open(0), 0) << ErrorTreeText();
    }
    // Both earlier holds are gone by now, so this socket has to acquire the library by itself.
    KSocketUDP later;
    EXPECT_EQ(later.Open(0), 0) << ErrorTreeText();
}

TEST(WindowsTcp, EchoWithASecondProgram)
{
    KSocketTCP server;
    // Port 0 lets the system choose. The server must be listening before the peer starts, because
    // the peer gets the chosen port as an argument.
    ASSERT_EQ(server.OpenServerSocket(0, 1), 0) << ErrorTreeText();
    const unsigned short port = BoundPort(static_cast<unsigned long long>(server.GetDescriptor()));
    ASSERT_NE(port, 0);

    PeerProgram peer;
    ASSERT_TRUE(peer.Start("loopback_peer", {"tcp-echo", std::to_string(port)}));
    KSocketTCP* accepted = nullptr;
    ASSERT_EQ(server.AcceptConnection(&accepted, 10, 0), 0) << ErrorTreeText();
    ASSERT_NE(accepted, nullptr);
    // The accepted socket is handed over as a plain pointer that the caller has to delete, so it
    // is wrapped at once, before another assertion can leave the test.
    std::unique_ptr<KSocketTCP> connection(accepted);

    // The accepted connection asks for the Windows build's receive buffer.
    int buffer = 0;
    int size = sizeof buffer;
    ASSERT_EQ(getsockopt(static_cast<SOCKET>(connection->GetDescriptor()), SOL_SOCKET, SO_RCVBUF,
                         reinterpret_cast<char*>(&buffer), &size),
              0);
    // This is 2 * 65535. It also exceeds the 100000 bytes sent below, so the echo can wait in the
    // buffer while the sending loop is still running.
    EXPECT_EQ(buffer, 131070);

    const std::string message(100000, 'm');
    std::size_t sent = 0;
    // Send may take only part of the data, so each round goes on from the count it reported.
    while (sent < message.size()) {
        int count = 0;
        ASSERT_EQ(connection->Send(message.data() + sent, static_cast<int>(message.size() - sent), &count), 0)
            << ErrorTreeText();
        sent += static_cast<std::size_t>(count);
    }
    EXPECT_EQ(ReceiveExactly(*connection, message.size()), message) << ErrorTreeText();
    // Closed before Finish, so that a peer still reading sees the end of the stream and is not
    // waited for in vain.
    connection->Close();
    EXPECT_EQ(peer.Finish(), 0);
}

TEST(WindowsTcp, NonBlockingConnectAndWouldBlock)
{
    // The client's connect is non-blocking: it would block, and goes on in the background.
    KSocketTCP server;
    ASSERT_EQ(server.OpenServerSocket(0, 1), 0) << ErrorTreeText();
    const unsigned short port = BoundPort(static_cast<unsigned long long>(server.GetDescriptor()));
    KSocketTCP client;
    ASSERT_EQ(client.OpenClientSocket("127.0.0.1", port, 10, 0), 0) << ErrorTreeText();
    KSocketTCP* accepted = nullptr;
    ASSERT_EQ(server.AcceptConnection(&accepted, 10, 0), 0) << ErrorTreeText();
    std::unique_ptr<KSocketTCP> connection(accepted);
    ASSERT_NE(connection, nullptr);

    // Nothing to read on the non-blocking client: 4051, and the tree is left alone.
    KErrorHandler::GetInstance()->SetRootError(7, "before");
    char byte = 0;
    // Starts at -1, so that the 0 below shows that Receive wrote the count although it had no
    // data.
    int got = -1;
    EXPECT_EQ(client.Receive(&byte, 1, &got), 4051);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 7);
    EXPECT_FALSE(client.IsConnectionLost());

    int sent = 0;
    ASSERT_EQ(connection->Send("x", 1, &sent), 0) << ErrorTreeText();
    // ReceiveExactly waits for data before it reads. A direct Receive on this non-blocking client
    // could return 4051 before the byte has arrived.
    EXPECT_EQ(ReceiveExactly(client, 1), "x") << ErrorTreeText();
}

TEST(WindowsTcp, RefusedConnectIsTheRootOfTheFailure)
{
    const unsigned short port = UnusedLoopbackPort();
    ASSERT_NE(port, 0);
    KSocketTCP client;
    // Although the connect is non-blocking, the refusal is reported by this call itself and not by
    // a later send or receive.
    EXPECT_EQ(client.OpenClientSocket("127.0.0.1", port, 10, 0), 4202);
    KErrorHandler* tree = KErrorHandler::GetInstance();
    // Root first: 4031 is the cause and 4202 the code that was returned. GetLastError below keeps
    // the cause, not the returned code.
    EXPECT_EQ(tree->GetErrorCodeListRootFirst(), "4031:4202");
    EXPECT_EQ(tree->GetRootErrorText(), "Socket error  \n\t Connection refused. (T850_ECONNREFUSED)");
    EXPECT_EQ(client.GetLastError(), 4031);
    EXPECT_EQ(client.GetDescriptor(), -1);
}

TEST(WindowsUdp, EchoWithASecondProgram)
{
    KSocketUDP socket;
    ASSERT_EQ(socket.Open(0), 0) << ErrorTreeText();
    const unsigned short port = BoundPort(static_cast<unsigned long long>(socket.GetDescriptor()));
    ASSERT_NE(port, 0);

    PeerProgram peer;
    // The peer knows this socket's port, but not the other way round. Its first datagram, "ready",
    // reveals the peer's port through senderPort, and the reply goes there.
    ASSERT_TRUE(peer.Start("loopback_peer", {"udp-echo", std::to_string(port)}));
    char buffer[2048];
    std::string sender;
    int senderPort = 0;
    int got = 0;
    ASSERT_TRUE(WaitReadable(socket.GetDescriptor(), 10));
    ASSERT_EQ(socket.Receive(buffer, sizeof buffer, sender, &senderPort, &got), 0) << ErrorTreeText();
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "ready");
    EXPECT_EQ(sender, "127.0.0.1");

    const std::string datagram(1400, 'd');
    int sent = 0;
    ASSERT_EQ(socket.Send(datagram.data(), static_cast<int>(datagram.size()), "127.0.0.1",
                          static_cast<uint16_t>(senderPort), &sent),
              0)
        << ErrorTreeText();
    EXPECT_EQ(sent, static_cast<int>(datagram.size()));
    ASSERT_TRUE(WaitReadable(socket.GetDescriptor(), 10));
    // One Receive is enough: a datagram comes as a whole, and its 1400 bytes fit into the buffer
    // of 2048. The TCP test has to collect pieces instead.
    ASSERT_EQ(socket.Receive(buffer, sizeof buffer, sender, &senderPort, &got), 0) << ErrorTreeText();
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), datagram);
    EXPECT_EQ(peer.Finish(), 0);
}

TEST(WindowsUdp, TheAddressIsReusedBeforeTheBind)
{
    // On Windows several programs of one host listen on one port.
    KSocketUDP first;
    ASSERT_EQ(first.Open(0), 0) << ErrorTreeText();
    const unsigned short port = BoundPort(static_cast<unsigned long long>(first.GetDescriptor()));
    // The first socket is still open and bound to the port, so this Open succeeds only if the two
    // may share it.
    KSocketUDP second;
    EXPECT_EQ(second.Open(port), 0) << ErrorTreeText();
}

TEST(WindowsHost, TheEntryIsTheCallersOwnCopy)
{
    // The lookup releases the socket library before it returns, and the library's record is
    // good only until its next call: the entry handed out is the caller's own copy.
    hostent* entry = nullptr;
    ASSERT_EQ(KSocket::GetHostByName(nullptr, &entry), 0);
    ASSERT_NE(entry, nullptr);
    // The four-byte copies of the address below rely on this length.
    ASSERT_EQ(entry->h_length, 4);
    ASSERT_NE(entry->h_addr_list[0], nullptr);
    // Name and address are copied before the resolver is used again, as the values to compare the
    // entry with afterwards.
    const std::string name = entry->h_name;
    const std::string address(entry->h_addr_list[0], 4);

    // Another use of the resolver, read while the library is held.
    ASSERT_EQ(KSocket::AcquireSocketLibrary(), 0);
    // A direct call of the system's resolver, which works only while the library is held, hence
    // the acquire and release around it.
    const hostent* other = gethostbyname("192.0.2.5");
    const std::string otherAddress =
        other != nullptr && other->h_addr_list[0] != nullptr ? std::string(other->h_addr_list[0], 4) : address;
    KSocket::ReleaseSocketLibrary();
    // A failed lookup falls back to the first address and stops the test here, because without a
    // different second result the comparison below would prove nothing.
    ASSERT_NE(otherAddress, address);

    EXPECT_EQ(entry->h_name, name);
    ASSERT_NE(entry->h_addr_list[0], nullptr);
    EXPECT_EQ(std::string(entry->h_addr_list[0], 4), address);
}

TEST(WindowsInterfaces, TheHostsOwnAddressesAreListed)
{
    std::vector<std::string> addresses;
    ASSERT_EQ(KSocket::GetLocalIpAddresses(addresses), 0);
    // The number of addresses depends on the host and may be zero, so only their form is checked.
    // IsValidIpAddress returns 0 for a valid one.
    for (const std::string& address : addresses)
        EXPECT_EQ(KSocket::IsValidIpAddress(address), 0) << address;
    std::string none;
    EXPECT_EQ(KSocket::GetIpAddressOfInterface("no such adapter", none), 4117);
    EXPECT_EQ(none, "");
}
