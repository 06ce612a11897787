// Local datagram sockets on paths in a private directory.

#include "error/KErrorHandler.h"
#include "socket/KSocketLocalDGram.h"
#include "socket/KSocketLocalDGramConnected.h"
#include "socket_test_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

bool IsSocketFile(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// A socket file that nobody is bound to any more, as a process that ended leaves it.
void MakeStaleSocketFile(const std::string& path)
{
    const int stale = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
}

bool WaitReadable(const KSocket& socket)
{
    pollfd entry {socket.GetDescriptor(), POLLIN, 0};
    return poll(&entry, 1, 5000) == 1;
}

}

TEST(SocketLocalDGram, ExchangesDatagramsAndNamesTheSender)
{
    TempDir dir;
    const std::string a = dir / "a";
    const std::string b = dir / "b";
    KSocketLocalDGram first;
    KSocketLocalDGram second;
    ASSERT_EQ(first.Open(a.c_str()), 0);
    ASSERT_EQ(second.Open(b.c_str()), 0);
    EXPECT_EQ(first.GetPath(), a);
    EXPECT_TRUE(IsSocketFile(a));

    int sent = -1;
    ASSERT_EQ(first.Send("hello", 5, b.c_str(), &sent), 0);
    EXPECT_EQ(sent, 5);
    ASSERT_TRUE(WaitReadable(second));
    char buffer[16] = {};
    std::string sender = "old";
    int received = -1;
    // The rest of a datagram longer than the buffer is lost.
    ASSERT_EQ(second.Receive(buffer, 3, sender, &received), 0);
    EXPECT_EQ(std::string(buffer, received), "hel");
    EXPECT_EQ(sender, a);

    // Nothing waiting on a non-blocking socket: would-block, and no error entry.
    ASSERT_EQ(second.SetNonBlocking(), 0);
    PlantSentinel();
    EXPECT_EQ(second.Receive(buffer, sizeof buffer, sender, &received), 4051);
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(TreeIsSentinel());

    // A sender bound to no path arrives with an empty path.
    const int unbound = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un to {};
    to.sun_family = AF_UNIX;
    std::snprintf(to.sun_path, sizeof to.sun_path, "%s", b.c_str());
    ASSERT_EQ(sendto(unbound, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
    close(unbound);
    ASSERT_TRUE(WaitReadable(second));
    ASSERT_EQ(second.Receive(buffer, sizeof buffer, sender, &received), 0);
    EXPECT_EQ(sender, "");

    first.Close();
    EXPECT_FALSE(PathExists(a));
    EXPECT_EQ(first.GetDescriptor(), -1);
    EXPECT_EQ(first.GetPath(), "");
}

TEST(SocketLocalDGram, SendFailures)
{
    TempDir dir;
    KSocketLocalDGram socket;
    ASSERT_EQ(socket.Open((dir / "a").c_str()), 0);
    int sent = -1;
    EXPECT_EQ(socket.Send("x", 1, (dir / "nobody").c_str(), &sent), 4503);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4054, 4503}));
    EXPECT_EQ(socket.Send("x", -1, (dir / "nobody").c_str(), &sent), 4503);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4004, 4503}));
    // The socket stays open after a failed send.
    EXPECT_NE(socket.GetDescriptor(), -1);

    KSocketLocalDGram closed;
    char buffer[4];
    std::string sender;
    int received = -1;
    EXPECT_EQ(closed.Receive(buffer, sizeof buffer, sender, &received), 4504);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4001, 4504}));
}

TEST(SocketLocalDGram, OpenReplacesAStaleSocketFileButNothingElse)
{
    TempDir dir;
    const std::string path = dir / "s";
    MakeStaleSocketFile(path);
    KSocketLocalDGram socket;
    EXPECT_EQ(socket.Open(path.c_str()), 0);

    // Opened twice: refused, and the first binding stays.
    EXPECT_EQ(socket.Open((dir / "t").c_str()), 4501);
    EXPECT_EQ(TreeCodes(), std::vector<int> {4501});
    EXPECT_EQ(socket.GetPath(), path);
    EXPECT_FALSE(PathExists(dir / "t"));
    socket.Close();

    // A regular file at the path is never removed: the bind fails on it.
    const std::string data = dir.Write("data", "keep me");
    KSocketLocalDGram other;
    EXPECT_EQ(other.Open(data.c_str()), 4500);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4018, 4500}));
    EXPECT_EQ(other.GetDescriptor(), -1);
    std::ifstream kept(data);
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "keep me");
}

TEST(SocketLocalDGram, CloseRemovesOnlyItsOwnSocketFile)
{
    TempDir dir;
    // Closing a socket that was never opened changes nothing.
    {
        KSocketLocalDGram never;
        PlantSentinel();
        never.Close();
        EXPECT_TRUE(TreeIsSentinel());
    }

    // A path of 150 characters is bound, and removed, as its first 107.
    const std::string longPath = dir.Path() + "/" + std::string(150 - dir.Path().size() - 1, 'p');
    const std::string cut = longPath.substr(0, 107);
    {
        KSocketLocalDGram socket;
        ASSERT_EQ(socket.Open(longPath.c_str()), 0);
        EXPECT_EQ(socket.GetPath(), cut);
        EXPECT_TRUE(IsSocketFile(cut));
    }
    EXPECT_FALSE(PathExists(cut));

    // A file of another kind that has taken the socket's place stays; the failure is recorded
    // and passed over.
    const std::string path = dir / "s";
    KSocketLocalDGram socket;
    ASSERT_EQ(socket.Open(path.c_str()), 0);
    ASSERT_EQ(std::remove(path.c_str()), 0);
    dir.Write("s", "not a socket");
    socket.Close();
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4008, 4502}));
    EXPECT_TRUE(PathExists(path));
    EXPECT_EQ(socket.GetDescriptor(), -1);
    EXPECT_EQ(socket.GetPath(), "");
}

TEST(SocketLocalDGramConnected, ExchangesWithItsPeer)
{
    TempDir dir;
    const std::string own = dir / "own";
    const std::string peer = dir / "peer";
    KSocketLocalDGram plain;
    ASSERT_EQ(plain.Open(peer.c_str()), 0);
    KSocketLocalDGramConnected connected;
    ASSERT_EQ(connected.Open(own.c_str(), peer.c_str(), 1, 0), 0);

    int sent = -1;
    ASSERT_EQ(connected.Send("ping", 4, &sent), 0);
    EXPECT_EQ(sent, 4);
    ASSERT_TRUE(WaitReadable(plain));
    char buffer[8] = {};
    std::string sender;
    int received = -1;
    ASSERT_EQ(plain.Receive(buffer, sizeof buffer, sender, &received), 0);
    EXPECT_EQ(std::string(buffer, received), "ping");
    EXPECT_EQ(sender, own);

    ASSERT_EQ(plain.Send("pong", 4, own.c_str(), &sent), 0);
    ASSERT_TRUE(WaitReadable(connected));
    ASSERT_EQ(connected.Receive(buffer, sizeof buffer, &received), 0);
    EXPECT_EQ(std::string(buffer, received), "pong");

    // The peer is gone: the connected socket cannot send any more.
    plain.Close();
    EXPECT_EQ(connected.Send("ping", 4, &sent), 4602);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(TreeCodes().back(), 4602);
}

TEST(SocketLocalDGramConnected, ConnectToNobodyClosesAndRemovesThePath)
{
    TempDir dir;
    const std::string own = dir / "own";
    const std::string peer = dir / "peer";
    KSocketLocalDGramConnected socket;
    EXPECT_EQ(socket.Open(own.c_str(), peer.c_str(), 1, 0), 4600);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4054, 4600}));
    EXPECT_EQ(socket.GetDescriptor(), -1);
    EXPECT_FALSE(PathExists(own));

    // A socket file that nobody is bound to any more refuses the connection.
    MakeStaleSocketFile(peer);
    EXPECT_EQ(socket.Open(own.c_str(), peer.c_str(), 1, 0), 4600);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4031, 4600}));
    EXPECT_EQ(socket.GetDescriptor(), -1);
    EXPECT_FALSE(PathExists(own));

    // The own path cannot be bound: the bind's failure stands below.
    EXPECT_EQ(socket.Open((dir.Path() + "/missing/own").c_str(), peer.c_str(), 1, 0), 4600);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4054, 4500, 4600}));
}

TEST(SocketLocalDGramConnected, PeerThatTakesNothingTimesOut)
{
    TempDir dir;
    const std::string own = dir / "own";
    const std::string peer = dir / "peer";
    KSocketLocalDGram plain;
    ASSERT_EQ(plain.Open(peer.c_str()), 0);
    // Fill the peer's queue, so that no socket connected to it becomes writable.
    KSocketLocalDGramConnected filler;
    ASSERT_EQ(filler.Open((dir / "filler").c_str(), peer.c_str(), 1, 0), 0);
    ASSERT_EQ(filler.SetNonBlocking(), 0);
    int sent = 0;
    int result = 0;
    for (int i = 0; i < 100000 && (result = filler.Send("x", 1, &sent)) == 0; ++i) {
    }
    ASSERT_EQ(result, 4051);

    KSocketLocalDGramConnected socket;
    EXPECT_EQ(socket.Open(own.c_str(), peer.c_str(), 0, 100000), 4601);
    EXPECT_EQ(TreeCodes(), std::vector<int> {4601});
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "KSocketLocalDGram::Open() Error  \n\t Failed to connect before timeout. (KSOCKETLOCALDGRAMCONNECTED_OPEN_TIMEOUT)");
    // Left open and bound for its owner to close.
    EXPECT_NE(socket.GetDescriptor(), -1);
    EXPECT_TRUE(IsSocketFile(own));
}
