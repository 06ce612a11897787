// Discovery and registration of the driver proxy against the fake measuring driver, in the
// test network: who answers, what the proxy lists, where it connects, and what strays and
// silences do.

#include "api/driver/KT850DriverProxy.h"
#include "api/driver/driver_test_support.h"
#include "api/driver/virtual_time_driver.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "error/KErrorHandler.h"
#include "framework/archive/error_codes.h"
#include "message/KMessageDriverProxy2T850Config_driverAlive.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net/KNetObjectEthernetUDP.h"
#include "socket/KSocket.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The address the fake's configuration service answers from in the test network.
const char kServiceAddress[] = "192.0.2.1";

// A proxy whose configuration connection a test can open without a registration.
class OpenableProxy : public KT850DriverProxy {
public:
    using KT850DriverNetwork::OpenConfigConnection;
};

struct RegistrationRow {
    const char* what;
    Strings options;
    int result;
    Strings detected;
    std::vector<int> tree;  // when the registration fails
};

}

TEST(DriverDiscovery, RegistrationByWhoAnswers)
{
    const RegistrationRow rows[] = {
        // Both drivers are listed; the proxy connects to the driver on this computer.
        {"two drivers", {"--answer", "", "--answer", "127.0.0.2"}, 0, {kServiceAddress, "127.0.0.2"}, {}},
        {"one driver answering twice", {"--answer", "", "--answer", "+50"}, 0, {kServiceAddress}, {}},
        // Strays come first, from another address; none of them names a driver or ends the
        // collecting, and the serverID datagram on the configuration connection sets nothing.
        {"strays before the answer",
         {"--stray", "ack-other", "--stray", "ack-body", "--stray", "server-id", "--stray", "short", "--stray",
          "lying-length", "--stray", "unknown-class"},
         0,
         {kServiceAddress},
         {}},
        {"strays alone",
         {"--no-answer", "--stray", "ack-other", "--stray", "ack-body", "--stray", "server-id", "--stray", "short"},
         35300,
         {},
         {17003, 35101, 34201, 35300}},
    };
    for (const RegistrationRow& row : rows) {
        SCOPED_TRACE(row.what);
        DriverPeer driver(DriverPeer::Script(row.options));
        {
            KT850DriverProxy proxy;
            ClearErrors();
            const int result = proxy.RegisterWithT850Driver("");
            EXPECT_EQ(result, row.result) << testing::PrintToString(ErrorCodes());
            EXPECT_EQ(proxy.GetDetectedDriverList(), row.detected);
            if (row.result != 0) {
                EXPECT_EQ(ErrorCodes(), row.tree);
                EXPECT_EQ(proxy.GetServerID(), 0);
                EXPECT_EQ(proxy.GetCommandConnection(), nullptr);
                continue;
            }
            // A registration that failed has no connections to look at; the next row still runs.
            if (result != 0)
                continue;
            EXPECT_EQ(proxy.GetServerID(), framepeer::kDefaultServerID);
            EXPECT_TRUE(proxy.GetCommandConnection()->IsOpen());
            EXPECT_TRUE(proxy.GetDataConnection()->IsOpen());

            // Only local drivers (the default): the connections go to 127.0.0.1.
            EXPECT_NE(driver.WaitForLine("command connected from 127.0.0.1:"), "");
            EXPECT_NE(driver.WaitForLine("data connected from 127.0.0.1:"), "");

            // The devices and their states, the devices acknowledged.
            EXPECT_EQ(proxy.GetNumberOfControllers(), 1);
            EXPECT_EQ(proxy.GetSystemInfoDriver().GetController(0)->GetHardwareSerialNumber(), "C1001");
            EXPECT_EQ(proxy.GetControllerState(0), 2);
            EXPECT_EQ(proxy.GetCameraState(0, 0), 2);
            EXPECT_NE(driver.WaitForLine("command received 284 acknowledgement"), "");
        }
        // Leaving, the proxy says so.
        EXPECT_NE(driver.WaitForLine("command received 272 exit"), "");
        EXPECT_EQ(driver.Finish(), 0);
        // The registration as the driver read it: the client's record without controllers,
        // the server ID in the first command, the acknowledgement naming ConnectedDevices.
        const Strings registrations = driver.LinesWith("config registerWithDriver");
        ASSERT_EQ(registrations.size(), 1u);
        EXPECT_NE(registrations[0].find("serial \"Undefined\" version \"2.7.58\" date \"May 16 2006\" time "
                                        "\"12:07:33\" ip \"Undefined\" controllers 0 cameras 0 (61 bytes)"),
                  std::string::npos)
            << registrations[0];
        const Strings devices = driver.LinesWith("command received 281 getDevicesAndStatus");
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(BodyOf(devices[0]), "0700");
        const Strings sent = driver.LinesWith("command sent ConnectedDevices #");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(driver.LinesWith("acknowledges ConnectedDevices #" + MessageNumberOf(sent[0])).size(), 1u);
    }
}

TEST(DriverDiscovery, NobodyAnswersWithinTheAnswerWait)
{
    DriverPeer driver(DriverPeer::Script({"--no-answer"}));
    SwitchingClock clock(false);
    clock.GoVirtual();
    KT850DriverProxy proxy;
    proxy.SetClock(clock);
    const long long start = clock.VirtualNow();
    ClearErrors();
    EXPECT_EQ(proxy.RegisterWithT850Driver(""), 35300);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {17003, 35101, 34201, 35300}));
    // One wait of 2 s, and nothing after it.
    EXPECT_GT(clock.VirtualElapsedSince(start), 2000);
    EXPECT_LE(clock.VirtualElapsedSince(start), 2002);
    EXPECT_TRUE(proxy.GetDetectedDriverList().empty());
    EXPECT_EQ(proxy.GetCommandConnection(), nullptr);
    EXPECT_NE(driver.WaitForLine("config driverAlive"), "");
    EXPECT_EQ(driver.Finish(), 0);
    EXPECT_TRUE(driver.LinesWith("registerWithDriver").empty());
}

TEST(DriverDiscovery, ADriverWithoutServerIDKeepsBothConnections)
{
    DriverPeer driver(DriverPeer::Script({"--no-server-id"}));
    SwitchingClock clock(true);
    KT850DriverProxy proxy;
    proxy.SetClock(clock);
    ClearErrors();
    EXPECT_EQ(proxy.RegisterWithT850Driver(""), 35337);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35337});
    // The pause between the connections, then 5 s of waiting on the clock that took over.
    EXPECT_GT(clock.VirtualElapsed(), 5100);
    EXPECT_LE(clock.VirtualElapsed(), 5110);
    EXPECT_TRUE(proxy.GetCommandConnection()->IsOpen());
    EXPECT_TRUE(proxy.GetDataConnection()->IsOpen());
    EXPECT_NE(driver.WaitForLine("command connected"), "");
    EXPECT_NE(driver.WaitForLine("data connected"), "");
    EXPECT_TRUE(driver.LinesWith("command received 281").empty());
}

TEST(DriverDiscovery, AnAnswerTakenInPastTheLimitIsATimeOutYetListed)
{
    DriverPeer driver(DriverPeer::Script({}));
    OpenableProxy proxy;
    proxy.OpenConfigConnection();
    KMessageDriverProxy2T850Config_driverAlive alive;
    ASSERT_EQ(proxy.GetConfigConnection()->Send(&alive), 0);
    proxy.NoteDriverAliveSent(alive.GetMessageNumber());
    ASSERT_NE(driver.WaitForLine("config answered"), "");
    pollfd answer {proxy.GetConfigConnection()->GetSocket()->GetDescriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&answer, 1, 10000), 1);

    // The wait starts at 0 and reads 2001 ms right after it took the answer in.
    const ReadingsClock clock({0, 2001});
    proxy.SetClock(clock);
    ClearErrors();
    EXPECT_EQ(proxy.WaitForReplyOnConfigConnection(alive.GetMessageNumber(), 2000), 35101);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {17003, 35101}));
    EXPECT_EQ(proxy.GetDetectedDriverList(), Strings {kServiceAddress});
}

// A configuration connection that was closed fails a wait at once (no time passes on the
// proxy's clock, which moves only while the proxy pauses on it), and the next registration makes
// it again.
TEST(DriverDiscovery, AClosedConfigurationConnectionIsMadeAgain)
{
    DriverPeer driver(DriverPeer::Script({}));
    OpenableProxy proxy;
    proxy.OpenConfigConnection();
    proxy.GetConfigConnection()->Close();
    ASSERT_TRUE(proxy.GetConfigConnection()->IsConnectionLost());
    // Time passes only in the wait's pauses: a wait that went on would end at its limit with 17003.
    SwitchingClock clock(false);
    clock.GoVirtual();
    proxy.SetClock(clock);
    const long long start = clock.VirtualNow();
    ClearErrors();
    EXPECT_EQ(proxy.WaitForReplyOnConfigConnection(2, 5000), 35101);
    EXPECT_EQ(clock.VirtualElapsedSince(start), 0) << "waited on a connection that is gone";
    EXPECT_TRUE(KSocket::IsConnectionLostError(ErrorCodes().front()));

    proxy.SetClock(KClock::System());
    ClearErrors();
    EXPECT_EQ(proxy.RegisterWithT850Driver(""), 0);
    EXPECT_FALSE(proxy.GetConfigConnection()->IsConnectionLost());
    EXPECT_EQ(proxy.GetDetectedDriverList(), Strings {kServiceAddress});
}

// The search blocks on its socket between datagrams: the driver's answer ends the wait it comes
// in, and the silence after it is one wait, not a pause of a millisecond after every empty look.
TEST(DriverDiscovery, TheSearchWaitsOnItsSocket)
{
    Registered registered({});
    EXPECT_EQ(registered.proxy->GetDetectedDriverList(), Strings {kServiceAddress});
    EXPECT_EQ(registered.clock.SearchPauses(), 0);
    EXPECT_GE(registered.clock.SearchWaits(), 1);
}

namespace {

// Datagrams that cannot be read (cut short, a header that claims more than comes, a class
// nobody knows), sent from 127.0.0.1 to a port at kPerSecond on the sender's own time until
// the test stops it; once kAhead of them are out it says so.
class JunkSender {
public:
    static constexpr int kPerSecond = 5000;
    static constexpr long long kAhead = 2500;

    explicit JunkSender(uint16_t port)
        : process_(framepeer::OpenUdp(0), [port](framepeer::PeerContext& c) {
              const std::string junk[] = {
                  "junk",
                  framepeer::FrameWithLength(20, 340, 2, 0, ""),
                  framepeer::Frame(9999, 3, 0, ""),
              };
              const auto begin = std::chrono::steady_clock::now();
              long long sent = 0;
              bool ahead = false;
              pollfd stop {c.commandIn, POLLIN, 0};
              while (poll(&stop, 1, 1) == 0) {
                  const long long due = std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - begin)
                                            .count()
                                        * kPerSecond / 1000000;
                  for (; sent < due; ++sent) {
                      if (!framepeer::SendDatagram(c.descriptor, port, junk[sent % 3]))
                          return 1;
                  }
                  if (!ahead && sent >= kAhead) {
                      c.ReportTagged('A', "");
                      ahead = true;
                  }
              }
              c.ReportTagged('N', std::to_string(sent));
              return 0;
          })
    {
    }

    bool WaitUntilAhead()
    {
        char tag = 0;
        std::string payload;
        return process_.ReadTaggedReport(tag, payload) && tag == 'A';
    }

    // Stops the flood; the count sent, or -1 when the sender failed.
    long long Stop()
    {
        process_.Command('s');
        char tag = 0;
        std::string count;
        if (!process_.ReadTaggedReport(tag, count) || tag != 'N' || process_.Finish() != 0)
            return -1;
        return std::stoll(count);
    }

private:
    framepeer::PeerProcess process_;
};

}

// A flood of datagrams that cannot be read, at 5,000 a second from half a second before the
// search until the registration has ended; the driver answers half a second after the query, so
// that its answer comes behind some 2,500 of them. The search reads past them all to the answer
// without a pause after any: it blocks on its socket only when the socket is empty. The proxy
// runs on a clock that stands still until the answer is taken, so that no machine is too slow to
// read them within the answer wait; what comes after the answer passes at once. The socket is
// given room for every datagram of the flood, so that the kernel drops none, the answer
// included, however long the test is held up: what a full socket does to the answer is the next
// test's.
TEST(DriverDiscovery, ASearchReadsThroughAFloodOfUnreadableDatagramsToItsAnswer)
{
    DriverPeer driver(DriverPeer::Script({"--answer", "+500"}));
    // Before the proxy, which reads its clock to its end.
    const StillClock still;
    DiscoveryShortcutClock clock(still);
    OpenableProxy proxy;
    clock.Watch(proxy);
    proxy.SetClock(clock);
    proxy.OpenConfigConnection();
    const int socket = proxy.GetConfigConnection()->GetSocket()->GetDescriptor();
    const int room = 64 << 20;
    ASSERT_EQ(setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room), 0) << std::strerror(errno);
    JunkSender junk(framepeer::LocalPort(socket));
    ASSERT_TRUE(junk.WaitUntilAhead());

    ClearErrors();
    ASSERT_EQ(proxy.RegisterWithT850Driver(""), 0) << testing::PrintToString(ErrorCodes());
    EXPECT_GT(junk.Stop(), JunkSender::kAhead);
    EXPECT_EQ(proxy.GetDetectedDriverList(), Strings {kServiceAddress});
    EXPECT_EQ(proxy.GetServerID(), framepeer::kDefaultServerID);
    EXPECT_EQ(clock.SearchPauses(), 0) << "the search paused between datagrams that had come";
    EXPECT_NE(driver.WaitForLine("command received 284"), "");
}

namespace {

// Sends datagrams that cannot be read to the socket's port from 127.0.0.1 until it takes no
// more: kRefused of them in a row left what it holds as it was. True once it is full.
bool FillWithJunk(int socket)
{
    constexpr int kRefused = 50;
    const int sender = framepeer::OpenUdp(0);
    if (sender < 0)
        return false;
    uint32_t held = 0;
    uint32_t buffer = 0;
    int refused = 0;
    for (int sent = 0; refused < kRefused && sent < 1000000; ++sent) {
        uint32_t before = 0;
        if (!framepeer::ReceiveQueue(socket, before, buffer)
            || !framepeer::SendDatagram(sender, framepeer::LocalPort(socket), "junk")
            || !framepeer::ReceiveQueue(socket, held, buffer))
            break;
        refused = held == before ? refused + 1 : 0;
    }
    close(sender);
    return refused == kRefused;
}

}

// The configuration connection is kept from one search to the next, and what anyone sends to it
// meanwhile waits in its socket. A socket that is full when the driver's answer comes drops the
// answer: the search drops what waited before it asks. Here the socket, of the size the proxy
// asks for (what a user is given), is filled until it takes no more, and nothing comes after
// that; the driver answers at once, on the proxy's own time.
TEST(DriverDiscovery, ASearchDropsWhatWaitedBeforeItAsks)
{
    VirtualTimeDriver driver(DriverPeer::Script({}));
    ASSERT_TRUE(driver.IsListening());
    OpenableProxy proxy;
    driver.Serve(proxy);
    proxy.OpenConfigConnection();
    const int socket = proxy.GetConfigConnection()->GetSocket()->GetDescriptor();
    ASSERT_TRUE(FillWithJunk(socket)) << "the socket never became full";

    ClearErrors();
    EXPECT_EQ(proxy.RegisterWithT850Driver(""), 0) << testing::PrintToString(ErrorCodes());
    EXPECT_EQ(proxy.GetDetectedDriverList(), Strings {kServiceAddress});
}

TEST(DriverDiscovery, EveryLoopOverControllersStopsAtEight)
{
    DriverPeer driver(DriverPeer::Script(
        {"--report-controllers", "9", "--on", "281=devices,status:1/2;2/3;3/4;4/5;5/6;6/7;7/8;8/9;9/10"}));
    KT850DriverProxy proxy;
    ASSERT_EQ(proxy.RegisterWithT850Driver(""), 0);
    EXPECT_EQ(proxy.GetNumberOfControllers(), 9);
    EXPECT_EQ(proxy.GetSystemInfoDriver().GetController(7)->GetHardwareSerialNumber(), "C1001");
    EXPECT_EQ(proxy.GetSystemInfoDriver().GetController(8), nullptr);
    EXPECT_EQ(proxy.GetControllerState(7), 8);
    EXPECT_EQ(proxy.GetCameraState(7, 0), 9);
    EXPECT_EQ(proxy.GetControllerState(8), 11);
    EXPECT_EQ(proxy.GetCameraState(8, 0), 11);
}

// What a registration with another driver forgets beyond what the exported API shows: the
// camera settings the previous driver reported, its count of buffered cycles, and the cycles
// taken from it that it was not yet told of, which the new driver would otherwise be told of.
TEST(DriverDiscovery, ARegistrationForgetsWhatThePreviousDriverReportedAndWasTold)
{
    KT850DriverProxy proxy;
    auto a = std::make_unique<DriverPeer>(DriverPeer::Script({"--on", "281=devices,status,settings,buffered:7"}));
    ASSERT_EQ(proxy.RegisterWithT850Driver(""), 0);
    ASSERT_NE(a->WaitForLine("command received 284"), "");
    KT850CycleSettings cycle;
    cycle.SetPulsesToSendToStroberPort(0, 2);
    const KT850CameraSettings camera;
    ASSERT_EQ(proxy.InitialiseDriver(&cycle, &camera), 0);
    ASSERT_EQ(proxy.NextCycle(), 0);

    const struct {
        const char* what;
        std::function<uint32_t()> read;
        uint32_t fromA;
        uint32_t fromB;
    } rows[] = {
        {"the digital I/O of the camera settings reported",
         [&] { return proxy.GetDriverCameraSettings().GetDigitalIO(); }, 5, 0},
        {"the count of buffered cycles reported", [&] { return proxy.GetStoredNumberOfBufferedCycles(); }, 7, 0},
        {"the cycles received since the driver was told", [&] { return proxy.GetReceivedCycleCount(); }, 1, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.read(), row.fromA) << row.what;

    EXPECT_EQ(a->Finish(), 0);
    a.reset();
    DriverPeer b(DriverPeer::Script({"--on", "281=devices"}));
    ASSERT_EQ(proxy.RegisterWithT850Driver(""), 0);
    for (const auto& row : rows)
        EXPECT_EQ(row.read(), row.fromB) << row.what;
}
