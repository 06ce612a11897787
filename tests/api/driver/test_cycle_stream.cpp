// Cycles from the fake measuring driver, in the test network: InitialiseDriver and the
// objects it makes, settings whose cycle no message carries and the acknowledge window
// (CycleObjects); polled cycles, each the one sent for its poll after polls that failed,
// clearReceiveBuffer, and the data connection lost (CyclePolls; polls over planned timings of the
// driver, and the data connection given up, are in test_poll_schedules.cpp); streamed cycles, an
// invalid one among them, and a message of another class where a cycle is due (CycleStream); and
// the download of buffered cycles in batches (BufferedCycles). Where a verdict rests on the
// driver's timing against the proxy's waits (an answer after the wait for it, a batch owed for
// the bound), the driver is served on virtual time (virtual_time_driver.h).

#include "api/data/KCycle6D.h"
#include "api/data/KCycleXYZ.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850CyclePixel.h"
#include "api/driver/KCycleDataBuffer.h"
#include "api/driver/KDriverObserverBufferedCycleData.h"
#include "api/driver/KMessageDriverProxy2Driver_RunUnitTests.h"
#include "api/driver/KMessageDriverProxy2Driver_getDevicesAndStatus.h"
#include "api/driver/KMessageDriverProxy2Driver_resume.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/driver/driver_test_support.h"
#include "api/driver/virtual_time_driver.h"
#include "api/record_test_support.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "archive/KArchiveXML.h"
#include "framework/archive/error_codes.h"
#include "framework/util/temp_dir.h"
#include "long_spans.h"
#include "net/KNetObjectEthernetTCP.h"
#include "socket/KSocket.h"
#include "util/KTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kStreamAll = 1;
constexpr int kStreamLatest = 2;
constexpr int kBufferedLinear = 4;
constexpr int kBufferedRing = 8;

// The data connection's wait once measuring: a call that sits it out takes that long however
// fast the machine, and one shorter than that did not.
constexpr long long kMeasuringWait = 30000;

// A wait that no test outlives: given to the data connection, it turns a call that would sit out
// its wait into a test that never ends, where a wait of seconds would be a bound on the
// machine's speed.
constexpr int32_t kDaySeconds = 24 * 60 * 60;

// Requested data, cycle period, exchange mode and markers (the pulses of strober ports 0 and
// 3).
KT850CycleSettings Settings(uint16_t flags, uint32_t cyclePeriod = 66666, int mode = kStreamAll, uint16_t markers = 2)
{
    KT850CycleSettings settings;
    settings.SetRequestedData(flags);
    settings.SetCyclePeriod(cyclePeriod);
    settings.SetDataExchangeMode(mode);
    settings.SetPulsesToSendToStroberPort(0, static_cast<uint16_t>(markers - markers / 2));
    settings.SetPulsesToSendToStroberPort(3, static_cast<uint16_t>(markers / 2));
    return settings;
}

// Camera settings whose three sensors read windows of the given sizes themselves
// (automatic window selection off).
KT850CameraSettings FixedWindows(uint16_t size, uint16_t thirdSize)
{
    Body body;
    body.U8(0).U8(0);
    for (uint16_t sensorSize : {size, size, thirdSize})
        body.U8(0).U16(0).U16(sensorSize).U32(100).U16(10).U16(4086).U16(3000).U16(500).F32(0.5f);
    KT850CameraSettings settings;
    EXPECT_EQ(DecodeBody(settings, body), 0);
    return settings;
}

KT850CameraSettings FixedWindows(uint16_t size)
{
    return FixedWindows(size, size);
}

// Milliseconds since the moment, of the machine's time.
long long Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

uint16_t CycleNumber(const KT850DriverProxy& proxy, int controller = 0)
{
    const KCycleData* cycle = proxy.GetCycleObject(controller);
    return cycle ? cycle->GetCycleNumber() : 0;
}

// The number in "data sent CycleData cycle N ...".
int SentCycle(const std::string& line)
{
    const std::string key = "CycleData cycle ";
    const std::size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size());
}

// Sleeps are written down and then taken for real.
class RecordingClock : public KClock {
public:
    KMillisecondStamp Now() const override { return KClock::System().Now(); }
    void Sleep(int milliseconds) const override
    {
        sleeps.push_back(milliseconds);
        KClock::System().Sleep(milliseconds);
    }
    mutable std::vector<int> sleeps;
};

// The system's clock, until the test has it run ahead (or while aheadWhile holds): then a sleep
// passes on it at once, so that a wait runs out without being waited out. It stays ahead by
// what it ran, and runs ahead at once by what RunAhead gives.
class RunningAheadClock : public KClock {
public:
    KMillisecondStamp Now() const override { return ShiftedStamp(KClock::System().Now(), aheadMs_); }
    void Sleep(int milliseconds) const override
    {
        if (ahead || (aheadWhile && aheadWhile()))
            aheadMs_ += milliseconds;
        else
            KClock::System().Sleep(milliseconds);
    }
    void RunAhead(long long milliseconds) { aheadMs_ += milliseconds; }
    bool ahead = false;
    std::function<bool()> aheadWhile;

private:
    mutable long long aheadMs_ = 0;
};

// A registered proxy initialised with the settings; the driver has read them.
void Initialise(Registered& registered, const KT850CycleSettings& cycle,
                const KT850CameraSettings& camera = KT850CameraSettings())
{
    ClearErrors();
    ASSERT_EQ(registered.proxy->InitialiseDriver(&cycle, &camera), 0);
    ASSERT_NE(registered.driver.WaitForLine("command received 271"), "");
}

// A proxy registered on the virtual time of the driver of the options, initialised with the
// settings.
struct InitialisedOnVirtualTime : VirtualTimeRegistration {
    InitialisedOnVirtualTime(const std::vector<std::string>& options, const KT850CycleSettings& cycle,
                             int64_t startMs = VirtualTimeDriver::kStartMs)
        : VirtualTimeRegistration(DriverPeer::Script(options), startMs)
    {
        const KT850CameraSettings camera;
        ClearErrors();
        EXPECT_EQ(proxy->InitialiseDriver(&cycle, &camera), 0) << testing::PrintToString(ErrorCodes());
    }

    // When the driver took the first command of the class.
    int64_t Received(const std::string& number) const
    {
        for (const VirtualTimeDriver::Line& line : driver.Lines())
            if (line.text.rfind("command received " + number + " ", 0) == 0)
                return line.time;
        ADD_FAILURE() << "the driver took no command " << number;
        return 0;
    }
};

// The codes the tree ends with, from the top down.
std::vector<int> TopCodes(std::size_t count)
{
    const std::vector<int> codes = ErrorCodes();
    return std::vector<int>(codes.end() - static_cast<std::ptrdiff_t>(std::min(count, codes.size())), codes.end());
}

// The lines the driver wrote before it answered one more command (what the proxy did before has
// been seen whole) that contain the text.
std::size_t Reported(KT850DriverProxy& proxy, DriverPeer& driver, const std::string& text)
{
    KMessageDriverProxy2Driver_RunUnitTests command(proxy.GetServerID());
    EXPECT_EQ(command.GenerateEvent(&proxy), 0);
    EXPECT_NE(driver.WaitForLine("command received 285"), "");
    return driver.LinesWith(text).size();
}

std::size_t Reported(Registered& registered, const std::string& text)
{
    return Reported(*registered.proxy, registered.driver, text);
}

// NextCycle over a data connection that is gone, or was given up: it fails with a lost
// connection's code at the root of the tree, the cycle's codes on top.
void ExpectFailsAsLost(KT850DriverProxy& proxy, const std::string& what)
{
    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313) << what;
    const std::vector<int> codes = ErrorCodes();
    ASSERT_FALSE(codes.empty()) << what;
    EXPECT_TRUE(KSocket::IsConnectionLostError(codes.front())) << what << ": " << testing::PrintToString(codes);
    EXPECT_EQ(TopCodes(3), (std::vector<int> {35314, 35321, 35313})) << what;
}

// A driver that streams 20 cycles at once and answers the notice of the first window's received
// cycles with the steps.
std::vector<std::string> BurstAnsweringTheNotice(const char* steps)
{
    return {"--stream-burst", "20", "--on", std::string("280=") + steps};
}

// Starts that stream of every cycle and waits until the driver has sent it; the cycles of the
// first window, after which the proxy sends its notice.
int StartBurst(Registered& registered)
{
    Initialise(registered, Settings(0x10, 66666, kStreamAll));
    EXPECT_EQ(registered.proxy->StartStream(), 0);
    EXPECT_NE(registered.driver.WaitForLine("stream burst sent: 20 cycles"), "");
    return KT850DriverProxy::AcknowledgeWindow(66666) / 8 + 1;
}

std::vector<std::string> TwoControllers(const char* second)
{
    return {"--controller", "C1,192.0.2.11,K1,192.0.2.21", "--controller", second};
}

// A driver of two controllers with their cameras, with more options.
std::vector<std::string> TwoCameras(const std::vector<std::string>& options)
{
    std::vector<std::string> all = TwoControllers("C2,192.0.2.12,K2,192.0.2.22");
    all.insert(all.end(), options.begin(), options.end());
    return all;
}

// Registers the proxy anew with the driver. Once the driver has answered this discovery, the
// proxy's sleeps pass at once on the clock until it has forgotten the driver it leaves: the
// closing silence of the discovery is not waited out, the waits for the driver's answers are.
void RegisterAgain(KT850DriverProxy& proxy, RunningAheadClock& clock, DriverPeer& driver)
{
    bool answered = false;
    bool left = false;
    clock.aheadWhile = [&] {
        left = left || proxy.GetNumberOfControllers() == 0;
        if (!answered && !left)
            answered = driver.WaitForLine("config answered", 2) != "";
        return answered && !left;
    };
    ClearErrors();
    EXPECT_EQ(proxy.RegisterWithT850Driver(""), 0) << testing::PrintToString(ErrorCodes());
    clock.aheadWhile = nullptr;
    EXPECT_NE(driver.WaitForLine("command received 284"), "");
}

// The driver of two controllers goes; another application lays a driver of one controller out
// for buffered poses, and the proxy, laid out for two, registers with it.
std::unique_ptr<DriverPeer> DriverOfOneControllerInstead(Registered& registered, RunningAheadClock& clock)
{
    EXPECT_EQ(registered.driver.Finish(), 0);
    auto driver = std::make_unique<DriverPeer>(DriverPeer::Script({"--buffered-cycles", "10"}));
    {
        DiscoveryShortcutClock otherClock(KClock::System());
        KT850DriverProxy other;
        otherClock.Watch(other);
        other.SetClock(otherClock);
        EXPECT_EQ(other.RegisterWithT850Driver(""), 0);
        const KT850CycleSettings cycle = Settings(0x20, 66666, kBufferedLinear);
        const KT850CameraSettings camera;
        EXPECT_EQ(other.InitialiseDriver(&cycle, &camera), 0);
        EXPECT_NE(driver->WaitForLine("command received 271"), "");
    }
    RegisterAgain(*registered.proxy, clock, *driver);
    return driver;
}

}

TEST(CycleObjects, PolledCyclesLandInTheObjectsTheRequestedDataAskFor)
{
    Registered registered({});
    KT850DriverProxy& proxy = *registered.proxy;
    struct Row {
        uint16_t flags;
        bool pose;
    };
    const Row rows[] = {{0x10, false}, {0x20, true}, {0x3D, true}, {0x1D, false}};
    uint16_t n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        Initialise(registered, Settings(row.flags));
        EXPECT_EQ(CycleNumber(proxy), 0) << "new objects";
        for (int i = 0; i < 2; ++i) {
            ClearErrors();
            ASSERT_EQ(proxy.NextCycle(), 0);
        }
        // The driver numbers its cycles on across initialisations.
        n = static_cast<uint16_t>(n + 2);
        EXPECT_EQ(CycleNumber(proxy), n);
        if (row.pose) {
            const auto* pose = dynamic_cast<const KCycle6D*>(proxy.GetCycleObject(0));
            ASSERT_NE(pose, nullptr);
            EXPECT_EQ(pose->GetPose()(0, 3), n);
            EXPECT_EQ(pose->GetPose()(1, 0), 1.0) << "a rotation by 90 degrees about z";
            EXPECT_EQ(pose->GetPose()(0, 1), -1.0);
        } else {
            const auto* xyz = dynamic_cast<const KCycleXYZ*>(proxy.GetCycleObject(0));
            ASSERT_NE(xyz, nullptr);
            ASSERT_EQ(xyz->GetNumberOfMarkers(), 2);
            EXPECT_EQ(*xyz->GetMarker(1)->GetPositionElement(0), n);
            EXPECT_EQ(*xyz->GetMarker(1)->GetPositionElement(1), 1.0);
        }
        const bool cameras = (row.flags & 0x0D) != 0;
        ASSERT_EQ(proxy.GetCycleCentroid(0, 0) != nullptr, cameras);
        ASSERT_EQ(proxy.GetCyclePixel(0, 0) != nullptr, cameras);
        ASSERT_EQ(proxy.GetCameraTemperature(0, 0) != nullptr, cameras);
        EXPECT_EQ(proxy.GetCycleCentroid(0, 1), nullptr);
        if (cameras) {
            EXPECT_EQ(proxy.GetCycleCentroid(0, 0)->GetCycleNumber(), n);
            EXPECT_EQ(proxy.GetCycleCentroid(0, 0)->GetExposure(1)->GetCentroid(2), n + 0.2f);
            EXPECT_EQ(proxy.GetCyclePixel(0, 0)->GetExposure(0)->GetWindowSize(1), 40);
            EXPECT_EQ(proxy.GetCyclePixel(0, 0)->GetExposure(0)->GetPixels(1)[39], 40);
            float t = 0;
            ASSERT_EQ(proxy.GetCameraTemperature(0, 0)->GetSensorTemperature(&t, 3), 0);
            EXPECT_EQ(t, 23.0f + n / 1000.0f);
        }
    }
    EXPECT_EQ(Reported(registered, "command received 279"), 8u);
}

TEST(CycleObjects, TheDriverHearsOfReceivedCyclesOncePerWindow)
{
    Registered registered({});
    struct Row {
        uint32_t cyclePeriod;
        const char* notice;
    };
    for (const Row& row : {Row {66666, "cycles 13 server 7"}, Row {1000, "cycles 26 server 7"}}) {
        SCOPED_TRACE(row.cyclePeriod);
        Initialise(registered, Settings(0x10, row.cyclePeriod));
        const int window = KT850DriverProxy::AcknowledgeWindow(row.cyclePeriod) / 8 + 1;
        for (int cycle = 1; cycle <= 2 * window; ++cycle) {
            ASSERT_EQ(registered.proxy->NextCycle(), 0) << cycle;
            EXPECT_EQ(registered.proxy->GetReceivedCycleCount(), cycle % window) << cycle;
            if (cycle % window == 0) {
                const std::string line = registered.driver.WaitForLine("command received 280");
                EXPECT_NE(line.find(row.notice), std::string::npos) << line;
            }
        }
    }
    EXPECT_EQ(Reported(registered, "command received 280"), 4u);
}

TEST(CycleStream, StreamLatestKeepsTheNewestAndWaitsATenthOfAPeriodWhenNothingCame)
{
    RecordingClock clock;
    Registered registered({"--stream-burst", "3"}, &clock);
    KT850DriverProxy& proxy = *registered.proxy;
    Initialise(registered, Settings(0x10, 66666, kStreamLatest));
    ASSERT_EQ(proxy.StartStream(), 0);
    ASSERT_NE(registered.driver.WaitForLine("stream burst sent"), "");

    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 0);
    EXPECT_EQ(CycleNumber(proxy), 3);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 2000);
    EXPECT_EQ(proxy.GetReceivedCycleCount(), 3);

    clock.sleeps.clear();
    EXPECT_EQ(proxy.NextCycle(), 0);
    EXPECT_EQ(CycleNumber(proxy), 3);
    EXPECT_EQ(clock.sleeps, std::vector<int> {6});

    // Outside the stream state the newest cannot be taken.
    proxy.SetStreamState(false);
    ClearErrors();
    EXPECT_EQ(proxy.NextCycleAll(), 35323);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35323});
}

TEST(CycleStream, AStreamStoppedAndStartedAgainHandsOutOnlyItsNewCycles)
{
    Registered registered({});
    KT850DriverProxy& proxy = *registered.proxy;
    Initialise(registered, Settings(0x20, 20000, kStreamAll));
    ASSERT_EQ(proxy.StartStream(), 0);
    // Not the 100 ms the data connection waits before a measurement is started: a driver
    // slowed by a loaded machine sends its first cycles later than that.
    proxy.GetDataConnection()->SetWaitTimeOut(10, 0);
    uint16_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        ClearErrors();
        ASSERT_EQ(proxy.NextCycle(), 0);
        if (previous != 0) {
            EXPECT_EQ(CycleNumber(proxy), previous + 1) << "every streamed cycle in turn";
        }
        previous = CycleNumber(proxy);
    }
    // Cycles pile up unread before the stream stops; stopping it drops them.
    ASSERT_NE(registered.driver.WaitForLine("data sent CycleData cycle " + std::to_string(previous + 3) + " "), "");
    ASSERT_EQ(proxy.StopStream(), 0);
    EXPECT_FALSE(proxy.IsInStreamState());
    ASSERT_NE(registered.driver.WaitForLine("stream stopped"), "");
    int lastOfTheOldStream = 0;
    for (const std::string& line : registered.driver.LinesWith("data sent CycleData"))
        lastOfTheOldStream = std::max(lastOfTheOldStream, SentCycle(line));
    ASSERT_GT(lastOfTheOldStream, previous + 1);

    ASSERT_EQ(proxy.StartStream(), 0);
    ClearErrors();
    ASSERT_EQ(proxy.NextCycle(), 0);
    EXPECT_GT(CycleNumber(proxy), lastOfTheOldStream);
    ASSERT_EQ(proxy.StopStream(), 0);
}

TEST(CyclePolls, AnInvalidCycleFailsEveryCycleUntilResumed)
{
    Registered registered({"--invalid-cycle", "2"});
    KT850DriverProxy& proxy = *registered.proxy;
    Initialise(registered, Settings(0x10));
    ASSERT_EQ(proxy.NextCycle(), 0);
    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {35315, 35313}));
    EXPECT_TRUE(proxy.IsDataInvalid());
    EXPECT_EQ(CycleNumber(proxy), 2) << "the invalid cycle was read";

    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {35315, 35313}));
    EXPECT_EQ(Reported(registered, "command received 279"), 2u) << "nothing more was asked";

    KMessageDriverProxy2Driver_resume resume(proxy.GetServerID());
    ASSERT_EQ(resume.GenerateEvent(&proxy), 0);
    proxy.SetDataInvalid(false);
    ClearErrors();
    ASSERT_EQ(proxy.NextCycle(), 0);
    EXPECT_EQ(CycleNumber(proxy), 3);
}

// A poll hands out the cycle the driver sent for it, whatever became of the polls before. A
// poll whose wait for the driver's answer ran out (the test's clock runs ahead through it),
// whose answer did not parse, or whose cycle came after the data connection's wait, fails and
// leaves the cycle sent for it behind; the next poll drops what waits before it asks, the rest
// of a cycle that has begun to arrive too. A poll whose cycle came cut short fails and owes
// nothing: it took its own cycle. Each poll is over, and its cycle sent (or begun), before the
// next one asks, and each asks once. (The virtual time of test_poll_schedules.cpp plans the driver's
// timing against the proxy's waits; here it runs on the machine's own.)
TEST(CyclePolls, APollHandsOutTheCycleSentForIt)
{
    struct FailedPoll {
        const char* steps;  // the driver's for this nextCycle
        bool clockRunsAhead;
    };
    struct Row {
        const char* name;
        std::vector<FailedPoll> failed;
        std::vector<std::string> options {};  // the driver's, beside the steps
    };
    const Row rows[] = {
        {"a cycle cut short", {{"ack", false}}, {"--cycle-fault", "1:cut"}},
        {"an answer later than the wait", {{"late:400,ack", true}}},
        {"a cycle later than the data connection's wait", {{"ack,late:400,cycle", false}}},
        {"an answer that does not parse", {{"ack:body", false}}},
        // Half of it has come when the next poll begins.
        {"a cycle in two pieces later than the data connection's wait", {{"ack,late:200,splitcycle:50", false}}},
        {"several failed polls in a row", {{"ack:body", false}, {"ack,late:400,cycle", false}, {"ack:body", false}}},
    };
    constexpr std::size_t kPollsAfter = 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> options = row.options;
        for (std::size_t i = 0; i < row.failed.size(); ++i)
            options.insert(options.end(), {"--on", "279#" + std::to_string(i + 1) + "=" + row.failed[i].steps});
        RunningAheadClock clock;
        Registered registered(options, &clock);
        KT850DriverProxy& proxy = *registered.proxy;
        Initialise(registered, Settings(0x10));
        for (std::size_t poll = 1; poll <= row.failed.size() + kPollsAfter; ++poll) {
            const bool scripted = poll <= row.failed.size();
            clock.ahead = scripted && row.failed[poll - 1].clockRunsAhead;
            ClearErrors();
            const int result = proxy.NextCycle();
            clock.ahead = false;
            const std::vector<int> codes = ErrorCodes();
            const int sent = SentCycle(registered.driver.WaitForLine("data sent CycleData cycle "));
            ASSERT_GT(sent, 0) << "poll " << poll << ": no cycle sent";
            if (result == 0) {
                EXPECT_EQ(CycleNumber(proxy), sent) << "poll " << poll << ": the driver sent cycle " << sent;
            }
            if (!scripted) {
                EXPECT_EQ(result, 0) << "poll " << poll << ": " << testing::PrintToString(codes);
            }
        }
        EXPECT_EQ(Reported(registered, "command received 279"), row.failed.size() + kPollsAfter);
    }
}

// A poll that failed owes its cycle unless the driver refused it: an Error that answers no
// command while the poll waits fails the poll, and so does an answer later than the poll's wait
// of 10 s, yet the driver still sends the cycle, here after the next poll has asked; that poll
// drops it and hands out its own, a Resume between them or not. An Error that answers the
// nextCycle refuses it: no cycle comes, and the next poll waits for none before its own. The
// driver runs on virtual time: its answer comes 50 ms past the wait on any machine.
TEST(CyclePolls, AFailedPollOwesItsCycleUnlessAnErrorAnsweredIt)
{
    struct Row {
        const char* name;
        const char* steps;  // poll 2's
        int code;           // in the tree of poll 2
        bool resume;
        std::vector<int> cycles;  // those that polls 1, 3 and 4 hand out
    };
    const Row rows[] = {
        {"an Error that answers no command, the cycle 50 ms later", "error:501=busy,late:50,cycle,ack", 29100, false,
         {1, 3, 4}},
        {"an answer later than the wait, the cycle with it, then Resume", "late:10050,ack,cycle", 17003, true,
         {1, 3, 4}},
        {"an Error that answers the nextCycle", "error:27901=refused", 29100, false, {1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InitialisedOnVirtualTime registered({"--on", std::string("279#2=") + row.steps}, Settings(0x10));
        KT850DriverProxy& proxy = *registered.proxy;
        ASSERT_EQ(proxy.NextCycle(), 0);
        EXPECT_EQ(CycleNumber(proxy), row.cycles[0]);
        ClearErrors();
        EXPECT_EQ(proxy.NextCycle(), 35313);
        EXPECT_TRUE(KErrorHandler::GetInstance()->HasError(row.code)) << testing::PrintToString(ErrorCodes());
        if (row.resume) {
            ASSERT_EQ(proxy.Resume(), 0) << testing::PrintToString(ErrorCodes());
        }
        // At once, while the cycle of the poll that failed may still be on its way.
        for (int poll = 3; poll <= 4; ++poll) {
            ClearErrors();
            EXPECT_EQ(proxy.NextCycle(), 0) << "poll " << poll << ": " << testing::PrintToString(ErrorCodes());
            EXPECT_EQ(CycleNumber(proxy), row.cycles[static_cast<std::size_t>(poll - 2)]) << "poll " << poll;
        }
    }
}

// A nextCycle that never went out owes nothing: a Status that does not decode waits on the
// command connection when the poll asks (the answer to a RunUnitTests that the test sent
// without waiting for it), and the poll fails on it before its nextCycle is sent. The next poll
// hands out its own cycle.
TEST(CyclePolls, ANextCycleThatNeverWentOutOwesNoCycle)
{
    Registered registered({"--on", "285#1=status:0/0"});
    KT850DriverProxy& proxy = *registered.proxy;
    Initialise(registered, Settings(0x10));
    ASSERT_EQ(proxy.NextCycle(), 0);
    KMessageDriverProxy2Driver_RunUnitTests command(proxy.GetServerID());
    ASSERT_EQ(proxy.GetCommandConnection()->Send(&command), 0);
    ASSERT_NE(registered.driver.WaitForLine("command sent Status"), "");
    ClearErrors();
    EXPECT_EQ(proxy.NextCycleOne(), 35321);
    EXPECT_TRUE(KErrorHandler::GetInstance()->HasError(29700)) << testing::PrintToString(ErrorCodes());
    EXPECT_EQ(Reported(registered, "command received 279"), 1u);
    ClearErrors();
    ASSERT_EQ(proxy.NextCycle(), 0) << testing::PrintToString(ErrorCodes());
    EXPECT_EQ(CycleNumber(proxy), 2);
}

// clearReceiveBuffer comes on the command connection and the cycles on the data connection: a
// poll may drop the cycle it names (it waited when the poll began) or read past it before the
// notice comes. Then nothing is left to read: the notice, reacted to while a later poll waits for
// its answer, takes neither that poll's cycle nor waits for one that never comes (the data
// connection waits 30 s in a measurement: no poll sits that out), and every poll hands out the
// cycle sent for it. The driver numbers its cycles modulo 16 bits: from 65533 on, the cycle read
// past is 0. The driver runs on virtual time, on which a poll that sat out the wait takes it
// whatever the machine's speed.
TEST(CyclePolls, ANoticeOfACycleAPollHasDroppedOrReadPastReadsNothing)
{
    struct Row {
        const char* name;
        int poll;  // during whose wait the notice comes
    };
    const Row rows[] = {
        {"dropped as the poll began", 3},
        {"read past by the poll before", 4},
    };
    for (const uint16_t first : {1, 65533}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", cycles from " + std::to_string(first));
            // Poll 2's cycle is followed by one that nothing asked for, the third cycle.
            const std::string third = std::to_string(static_cast<uint16_t>(first + 2));
            InitialisedOnVirtualTime registered({"--first-cycle", std::to_string(first), "--on", "279#2=ack,cycles:1",
                                                 "--on",
                                                 "279#" + std::to_string(row.poll) + "=notice:" + third + ",cycle,ack"},
                                                Settings(0x10));
            KT850DriverProxy& proxy = *registered.proxy;
            ASSERT_EQ(proxy.StartMeasuring(), 0);
            for (int poll = 1; poll <= 5; ++poll) {
                if (poll == 3) {
                    ASSERT_EQ(registered.LinesWith("data sent CycleData cycle " + third + " "), 1u);
                }
                ClearErrors();
                const int64_t start = registered.driver.Time();
                EXPECT_EQ(proxy.NextCycle(), 0) << "poll " << poll << ": " << testing::PrintToString(ErrorCodes());
                EXPECT_EQ(CycleNumber(proxy), static_cast<uint16_t>(first + (poll < 3 ? poll - 1 : poll)))
                    << "poll " << poll;
                EXPECT_LT(registered.driver.Time() - start, kMeasuringWait)
                    << "poll " << poll << " waited out the measurement's wait";
            }
            EXPECT_EQ(registered.LinesWith("command sent clearReceiveBuffer cycle " + third), 1u);
        }
    }
}

// Newest-cycle streaming takes every cycle that waits: one marked invalid keeps its mark however
// many valid ones follow it in that batch (the driver streams on after it). The stream state
// ends, every following NextCycle fails with 35315 without asking the driver for a cycle, until
// InitialiseDriver, Initialise, Resume or a Status reply clears the mark. The driver was asked to
// stream and not told to stop, so it is asked for nothing then either: every NextCycle fails
// with 35356, until the stream is stopped. Then cycles are polled, with the measurement's wait
// that the stream's wait of nothing replaced: each cycle comes a little after the driver's
// answer.
TEST(CycleStream, AnInvalidCycleAmongTheNewestHoldsUntilItsMarkIsCleared)
{
    struct Row {
        const char* invalid;  // which of the burst's three cycles
        const char* clearedBy;
        std::function<int(Registered&)> clear;
    };
    const KT850CycleSettings latest = Settings(0x10, 66666, kStreamLatest);
    const Row rows[] = {
        {"1", "Resume", [](Registered& r) { return r.proxy->Resume(); }},
        {"2", "Initialise", [](Registered& r) { return r.proxy->Initialise(); }},
        {"2", "InitialiseDriver", [&latest](Registered& r) { return r.proxy->InitialiseDriver(&latest, nullptr); }},
        {"3", "a Status reply",
         [](Registered& r) {
             KMessageDriverProxy2Driver_getDevicesAndStatus devices(r.proxy->GetServerID());
             return devices.GenerateEvent(r.proxy.get());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("cycle ") + row.invalid + " invalid, cleared by " + row.clearedBy);
        Registered registered({"--stream-burst", "3", "--invalid-cycle", row.invalid, "--stream-after-invalid", "--on",
                               "279=ack,late:20,cycle"});
        KT850DriverProxy& proxy = *registered.proxy;
        Initialise(registered, latest);
        ASSERT_EQ(proxy.StartMeasuring(), 0);
        // The wait the stream holds for the polls after it: a call that read on past the invalid
        // cycle with it would not end within the test's life.
        proxy.GetDataConnection()->SetWaitTimeOut(kDaySeconds, 0);
        ASSERT_EQ(proxy.StartStream(), 0);
        ASSERT_NE(registered.driver.WaitForLine("stream burst sent: 3 cycles"), "");

        for (int call = 1; call <= 2; ++call) {
            ClearErrors();
            EXPECT_EQ(proxy.NextCycle(), 35313) << "call " << call << ", cycle " << CycleNumber(proxy);
            EXPECT_EQ(ErrorCodes(), (std::vector<int> {35315, 35313})) << "call " << call;
            EXPECT_TRUE(proxy.IsDataInvalid()) << "call " << call;
            EXPECT_FALSE(proxy.IsInStreamState()) << "call " << call;
        }
        EXPECT_EQ(Reported(registered, "command received 279"), 0u) << "a cycle was asked of a streaming driver";

        ClearErrors();
        ASSERT_EQ(row.clear(registered), 0) << testing::PrintToString(ErrorCodes());
        EXPECT_FALSE(proxy.IsDataInvalid());
        for (int call = 3; call <= 4; ++call) {
            ClearErrors();
            EXPECT_EQ(proxy.NextCycle(), 35313) << "call " << call;
            EXPECT_EQ(ErrorCodes(), (std::vector<int> {35356, 35313})) << "call " << call;
        }
        EXPECT_EQ(Reported(registered, "command received 279"), 0u) << "a cycle was asked of a streaming driver";

        ASSERT_EQ(proxy.StopStream(), 0) << testing::PrintToString(ErrorCodes());
        ClearErrors();
        ASSERT_EQ(proxy.NextCycle(), 0) << testing::PrintToString(ErrorCodes());
        EXPECT_EQ(CycleNumber(proxy), 4);
        EXPECT_EQ(Reported(registered, "command received 279"), 1u);
    }
}

TEST(CycleObjects, InitialiseDriverMakesObjectsPerControllerAndFailsCleanly)
{
    // The second controller has no camera.
    Registered registered(TwoControllers("C2,192.0.2.12"));
    KT850DriverProxy& proxy = *registered.proxy;
    Initialise(registered, Settings(0x24));
    EXPECT_NE(dynamic_cast<KCycle6D*>(proxy.GetCycleObject(1)), nullptr);
    EXPECT_NE(proxy.GetCycleCentroid(0, 0), nullptr);
    EXPECT_EQ(proxy.GetCycleCentroid(1, 0), nullptr);
    ASSERT_EQ(proxy.NextCycle(), 0);
    EXPECT_EQ(CycleNumber(proxy, 1), 1);
    EXPECT_EQ(proxy.GetCycleCentroid(0, 0)->GetCycleNumber(), 1);

    // No markers: refused before anything is replaced or sent.
    KCycleData* const kept = proxy.GetCycleObject(0);
    const KT850CycleSettings noMarkers = Settings(0x24, 66666, kStreamAll, 0);
    ClearErrors();
    EXPECT_EQ(proxy.InitialiseDriver(&noMarkers, nullptr), 35340);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35340});
    EXPECT_EQ(proxy.GetCycleObject(0), kept);
    ASSERT_EQ(proxy.NextCycle(), 0);
    EXPECT_EQ(CycleNumber(proxy), 2);

    // The driver now reports no camera: the old objects are gone and nothing refers to them.
    KSystemInfoDriver withoutCamera;
    withoutCamera.SetNumberOfControllers(1);
    const KT850CycleSettings settings = Settings(0x24);
    ClearErrors();
    ASSERT_EQ(proxy.SetConnectedDevices(withoutCamera), 0);
    EXPECT_EQ(proxy.InitialiseDriver(&settings, nullptr), 35348);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35348});
    EXPECT_EQ(CycleNumber(proxy), 0) << "a new object";
    EXPECT_EQ(proxy.GetCycleCentroid(0, 0), nullptr);
    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {35347, 35313}));
    EXPECT_EQ(Reported(registered, "command received 279"), 2u);

    KT850DriverProxy fresh;
    ClearErrors();
    EXPECT_EQ(fresh.InitialiseDriver(nullptr, nullptr), 35341);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35341});
}

TEST(CycleObjects, SettingsWhoseCycleNoMessageCarriesAreRefusedBeforeAnythingIsMade)
{
    Registered registered({});
    KT850DriverProxy& proxy = *registered.proxy;

    // One controller's cycle: 7 bytes of head, then its share.
    const struct {
        const char* name;
        uint16_t flags;
        uint16_t markers;
        uint16_t windowSize;
        bool carried;
    } rows[] = {
        {"markers, the most a message carries: 7 + 4 + 24 x 2729 = 65507", 0x10, 2729, 40, true},
        {"one more marker", 0x10, 2730, 40, false},
        {"pixels of 2048 per window, 5 markers: 7 + 124 + 4 + 5 x 12374", 0x11, 5, 2048, true},
        {"6 markers", 0x11, 6, 2048, false},
        {"the pose and pixels of 40 per window, 200 markers", 0x21, 200, 40, true},
        {"201 markers", 0x21, 201, 40, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const KT850CycleSettings settings = Settings(row.flags, 66666, kStreamAll, row.markers);
        const KT850CameraSettings windows = FixedWindows(row.windowSize);
        const KCycleData* const before = proxy.GetCycleObject(0);
        const std::size_t sent = Reported(registered, "command received 271");
        ClearErrors();
        if (row.carried) {
            ASSERT_EQ(proxy.InitialiseDriver(&settings, &windows), 0);
            ASSERT_EQ(proxy.NextCycle(), 0);
            const auto* markers = dynamic_cast<const KCycleXYZ*>(proxy.GetCycleObject(0));
            if (markers) {
                EXPECT_EQ(markers->GetNumberOfMarkers(), row.markers);
            }
            continue;
        }
        EXPECT_EQ(proxy.InitialiseDriver(&settings, &windows), 35349);
        EXPECT_EQ(ErrorCodes(), std::vector<int> {35349});
        EXPECT_EQ(proxy.GetCycleObject(0), before) << "nothing is replaced";
        EXPECT_EQ(Reported(registered, "command received 271"), sent) << "nor sent";
    }

    // A settings file asks for pixels of 5 x 65535 markers: refused without making them.
    TempDir dir;
    const std::string file = dir / "settings.lmx";
    {
        KT850CycleSettings huge = Settings(0x11);
        for (unsigned int port = 0; port < KT850CycleSettings::kPorts; ++port)
            huge.SetPulsesToSendToStroberPort(port, 0xFFFF);
        KT850CameraSettings camera;
        KArchiveXML archive(file, 0, true, "");
        ASSERT_EQ(archive.OpenNew(), 0);
        ASSERT_EQ(archive.WriteObject("CycleSettings", huge), 0);
        ASSERT_EQ(archive.WriteObject("CameraSettings", camera), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    const KCycleData* const cycle = proxy.GetCycleObject(0);
    const KT850CyclePixel* const pixels = proxy.GetCyclePixel(0, 0);
    ASSERT_EQ(proxy.LoadSettings(file), 0);
    ClearErrors();
    EXPECT_EQ(proxy.InitialiseDriver(nullptr, nullptr), 35349);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35349});
    EXPECT_EQ(proxy.GetCycleObject(0), cycle);
    EXPECT_EQ(proxy.GetCyclePixel(0, 0), pixels);
    EXPECT_EQ(pixels->GetNumberOfExposures(), 200);
    // The driver keeps the layout it was given last, in which the objects still take cycles.
    ClearErrors();
    ASSERT_EQ(proxy.NextCycle(), 0);
}

// A clearReceiveBuffer that names a later cycle reads the cycles one by one up to it: across the
// wrap of the driver's 16-bit numbers too. One that reads past a cycle marked invalid into valid
// ones leaves the data invalid: every NextCycle fails with 35315, and nothing is asked.
TEST(CyclePolls, ClearReceiveBufferReadsUpToItsCycle)
{
    struct Row {
        const char* name;
        std::vector<std::string> options;  // the driver's; a RunUnitTests brings the notice
        uint16_t polled;                   // the cycle the poll before the notice took
        uint16_t named;                    // the cycle the notice names
        bool invalid;
    };
    const Row rows[] = {
        {"three cycles on", {"--on", "285#1=clear:3,ack"}, 1, 4, false},
        {"across the wrap", {"--first-cycle", "65535", "--on", "285#1=clear:3,ack"}, 65535, 2, false},
        {"past an invalid cycle", {"--invalid-cycle", "2", "--on", "285#1=clear:2,ack"}, 1, 3, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Registered registered(row.options);
        KT850DriverProxy& proxy = *registered.proxy;
        Initialise(registered, Settings(0x10));
        ASSERT_EQ(proxy.NextCycle(), 0);
        EXPECT_EQ(CycleNumber(proxy), row.polled);
        KMessageDriverProxy2Driver_RunUnitTests command(proxy.GetServerID());
        ClearErrors();
        ASSERT_EQ(command.GenerateEvent(&proxy), 0) << testing::PrintToString(ErrorCodes());
        ASSERT_NE(registered.driver.WaitForLine("command received 285"), "");
        EXPECT_EQ(CycleNumber(proxy), row.named);
        EXPECT_EQ(proxy.IsDataInvalid(), row.invalid);
        for (int poll = 1; poll <= 2; ++poll) {
            ClearErrors();
            if (!row.invalid) {
                ASSERT_EQ(proxy.NextCycle(), 0);
                EXPECT_EQ(CycleNumber(proxy), static_cast<uint16_t>(row.named + poll)) << "poll " << poll;
                continue;
            }
            EXPECT_EQ(proxy.NextCycle(), 35313) << "poll " << poll << " took cycle " << CycleNumber(proxy);
            EXPECT_EQ(ErrorCodes(), (std::vector<int> {35315, 35313})) << "poll " << poll;
        }
        EXPECT_EQ(Reported(registered, "command received 279"), row.invalid ? 1u : 3u);
    }
}

// A frame whose header cannot be right leaves the data connection out of step for good: one
// that says it is shorter than a header at once, one that says more than follows once the
// rest has not come within the connection's receive time-out (shortened here), while the
// driver sends good cycles after it. The connection is closed; from then on every cycle fails
// at once with a lost connection's code: the driver is not asked for a cycle that cannot come,
// so that neither its answer nor the data connection's wait on a socket that is gone is waited
// for. How long a call takes on a busy machine is no measure of that: the driver's count of
// nextCycle commands is, and the data connection is given a wait of a day, which a call that
// sat it out would not end within the test's life.
TEST(CyclePolls, AfterTheDataConnectionWasClosedEveryCycleFailsAtOnce)
{
    constexpr int kReceiveTimeout = 300;
    struct Row {
        const char* name;
        std::vector<std::string> options;
        bool stream;
        // The root of the cycle that meets the frame: the header's total length 5, or the
        // receive time-out.
        int root;
    };
    const Row rows[] = {
        {"shorter than a header, polled", {"--short-frame-cycle", "2"}, false, 2107},
        {"shorter than a header, streamed", {"--short-frame-cycle", "2", "--stream-burst", "3"}, true, 2107},
        {"one byte more than follows, polled", {"--long-frame-cycle", "2"}, false, 2115},
        {"the largest total length there is, polled", {"--long-frame-cycle", "2:65535"}, false, 2115},
        {"one byte more than follows, the last of a stream", {"--long-frame-cycle", "2", "--stream-burst", "2"},
         true, 2115},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Registered registered(row.options);
        KT850DriverProxy& proxy = *registered.proxy;
        Initialise(registered, Settings(0x10));
        proxy.GetDataConnection()->SetReceiveTimeout(kReceiveTimeout);
        ClearErrors();
        ASSERT_EQ(proxy.StartMeasuring(), 0);
        if (row.stream) {
            ASSERT_EQ(proxy.StartStream(), 0);
        }
        // A call that waited for the data connection would not end within the test's life.
        KNetObjectEthernetTCP& data = *proxy.GetDataConnection();
        data.SetWaitTimeOut(kDaySeconds, 0);
        ASSERT_EQ(proxy.NextCycle(), 0) << testing::PrintToString(ErrorCodes());
        ClearErrors();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(proxy.NextCycle(), 35313);
        EXPECT_EQ(ErrorCodes().front(), row.root) << testing::PrintToString(ErrorCodes());
        EXPECT_EQ(TopCodes(3), (std::vector<int> {35314, 35321, 35313}));
        // The rest is waited for as long as the receive time-out at least, which the connection
        // measures on the machine's time.
        if (row.root == 2115) {
            EXPECT_GE(Since(start), kReceiveTimeout);
        }
        ASSERT_TRUE(data.IsConnectionLost());

        const std::size_t asked = Reported(registered, "command received 279");
        for (int call = 0; call < 2; ++call)
            ExpectFailsAsLost(proxy, "call " + std::to_string(call));
        EXPECT_EQ(Reported(registered, "command received 279"), asked)
            << "the driver was asked for cycles that could not come";
    }
}

// Streamed cycles that wait in the process already are handed out without a look at the
// command connection for each, but not more than a millisecond after the last look: a Status
// that the driver sends while cycles wait is applied by the next cycle taken a little later,
// though cycles still wait and no received-cycles notice goes out in between.
TEST(CycleStream, AStatusAmongWaitingStreamedCyclesIsAppliedAMillisecondLater)
{
    // The notice of the first window has the driver report new states.
    Registered registered(BurstAnsweringTheNotice("status:5/6"));
    KT850DriverProxy& proxy = *registered.proxy;
    const int notice = StartBurst(registered);
    for (int cycle = 1; cycle <= notice; ++cycle) {
        ClearErrors();
        ASSERT_EQ(proxy.NextCycle(), 0) << cycle;
    }
    ASSERT_NE(registered.driver.WaitForLine("command received 280"), "");
    ASSERT_NE(registered.driver.WaitForLine("command sent Status"), "");
    ASSERT_TRUE(proxy.GetDataConnection()->HasWholeMessage()) << "the next cycles wait in the process";
    ASSERT_EQ(proxy.GetControllerState(0), 2) << "nothing was looked at since";

    KSleep(5);
    ClearErrors();
    ASSERT_EQ(proxy.NextCycle(), 0);
    EXPECT_EQ(CycleNumber(proxy), notice + 1);
    EXPECT_EQ(proxy.GetReceivedCycleCount(), 1) << "no notice went out";
    EXPECT_TRUE(proxy.GetDataConnection()->HasWholeMessage());
    EXPECT_EQ(proxy.GetControllerState(0), 5) << "the Status was not reacted to";
    EXPECT_EQ(proxy.GetCameraState(0, 0), 6) << "the Status was not reacted to";
}

// A clearReceiveBuffer that names a cycle the stream has brought long before reads nothing: the
// rest of the stream is handed out in turn, not read past in search of it.
TEST(CycleStream, ANoticeOfACycleAlreadyReadReadsNothing)
{
    // The notice of the first window's received cycles has the driver name cycle 2.
    Registered registered(BurstAnsweringTheNotice("notice:2"));
    KT850DriverProxy& proxy = *registered.proxy;
    const int notice = StartBurst(registered);
    for (int cycle = 1; cycle <= 20; ++cycle) {
        if (cycle == notice + 1) {
            ASSERT_NE(registered.driver.WaitForLine("command sent clearReceiveBuffer cycle 2"), "");
            // Past the millisecond after which the next cycle looks at the command connection.
            KSleep(5);
        }
        ClearErrors();
        ASSERT_EQ(proxy.NextCycle(), 0) << cycle << ": " << testing::PrintToString(ErrorCodes());
        EXPECT_EQ(CycleNumber(proxy), cycle);
    }
}

// The call that meets the message fails; the stream goes on, and the next call takes the next
// streamed cycle into the objects the template was made with, without asking the driver.
TEST(CycleStream, AMessageOfAnotherClassWhereACycleIsDueFailsAndTheTemplateStays)
{
    // A batch in place of the first streamed cycle.
    Registered registered({"--stream-burst", "2", "--cycle-fault", "1:batch"});
    KT850DriverProxy& proxy = *registered.proxy;
    Initialise(registered, Settings(0x10));
    KCycleData* const object = proxy.GetCycleObject(0);
    ASSERT_EQ(proxy.StartStream(), 0);
    ASSERT_NE(registered.driver.WaitForLine("stream burst sent"), "");
    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313);
    EXPECT_EQ(ErrorCodes().front(), 30001) << "the batch has no area here";
    EXPECT_EQ(TopCodes(3), (std::vector<int> {35314, 35321, 35313}));
    EXPECT_TRUE(proxy.IsInStreamState());
    ClearErrors();
    ASSERT_EQ(proxy.NextCycle(), 0);
    EXPECT_EQ(proxy.GetCycleObject(0), object);
    EXPECT_EQ(CycleNumber(proxy), 2);
    EXPECT_EQ(Reported(registered, "command received 279"), 0u);
}

TEST(BufferedCycles, ADownloadInBatchesPerController)
{
    // Cycle 300 of the first batch is all zeros: only in the final batch does that end the data.
    Registered registered({"--buffered-cycles", "700", "--zero-buffered-cycle", "300"});
    KT850DriverProxy& proxy = *registered.proxy;

    // A stream mode has no buffered cycles.
    const KT850CycleSettings streaming = Settings(0x20, 66666, kStreamAll);
    Initialise(registered, streaming);
    uint32_t count = 0;
    ClearErrors();
    EXPECT_EQ(proxy.GetNumberOfBufferedCycles(count), 35345);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35345});

    Initialise(registered, Settings(0x20, 66666, kBufferedLinear));
    ASSERT_TRUE(proxy.IsBufferedMode());
    EXPECT_EQ(proxy.GetMinimumEncodedCycleSize(), 100);
    EXPECT_EQ(proxy.GetCycleDataBuffer(0)->GetCapacity(), 655u);
    EXPECT_EQ(proxy.GetBufferedCycleObserver()->GetCapacity(), 655u);
    ASSERT_EQ(proxy.GetNumberOfBufferedCycles(count), 0);
    EXPECT_EQ(count, 700u);

    // Not yet allowed.
    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {35351, 35313}));

    ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
    for (int cycle = 1; cycle <= 700; ++cycle) {
        ClearErrors();
        ASSERT_EQ(proxy.NextCycle(), 0) << cycle;
        ASSERT_EQ(CycleNumber(proxy), cycle == 300 ? 0 : cycle);
        if (cycle == 1 || cycle == 655 || cycle == 656) {
            EXPECT_EQ(Reported(registered, "command received 287"), cycle == 656 ? 2u : 1u) << cycle;
        }
    }
    // The end mark of the final batch.
    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {12807, 35803, 35321, 35313}));
    EXPECT_EQ(CycleNumber(proxy), 700);
    EXPECT_EQ(proxy.GetBufferedCycleObserver()->GetBatchIndex(), -1);
    EXPECT_EQ(Reported(registered, "command received 287"), 2u);
}

TEST(BufferedCycles, AFullFinalBatchEndsWithAllCyclesReceived)
{
    Registered registered({"--buffered-cycles", "655"});
    KT850DriverProxy& proxy = *registered.proxy;
    Initialise(registered, Settings(0x20, 66666, kBufferedRing));
    ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
    for (int cycle = 1; cycle <= 655; ++cycle)
        ASSERT_EQ(proxy.NextCycle(), 0) << cycle;
    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {35805, 35321, 35313}));
    EXPECT_EQ(Reported(registered, "command received 287"), 1u);
}

TEST(BufferedCycles, AnInitialiseAfterACycleOfAnotherMarkerCountKeepsTheBatchesOfTheSlots)
{
    // Resume brings one cycle, before its answer, with the driver's own count of markers:
    // fewer or more than the 4 asked for.
    for (const char* markers : {"1", "5"}) {
        SCOPED_TRACE(markers);
        Registered registered({"--buffered-cycles", "700", "--cycle-markers", markers, "--on", "278=clear:1,ack"});
        KT850DriverProxy& proxy = *registered.proxy;
        Initialise(registered, Settings(0x10, 66666, kBufferedLinear, 4));
        ASSERT_EQ(proxy.GetMinimumEncodedCycleSize(), 4 + 24 * 4);
        KMessageDriverProxy2Driver_resume resume(proxy.GetServerID());
        ClearErrors();
        ASSERT_EQ(resume.GenerateEvent(&proxy), 0);
        const auto* cycle = dynamic_cast<const KCycleXYZ*>(proxy.GetCycleObject(0));
        ASSERT_NE(cycle, nullptr);
        ASSERT_EQ(cycle->GetNumberOfMarkers(), std::atoi(markers));

        ASSERT_EQ(proxy.Initialise(), 0);
        EXPECT_EQ(proxy.GetMinimumEncodedCycleSize(), 100);
        EXPECT_EQ(proxy.GetBufferedCycleObserver()->GetCapacity(), proxy.GetCycleDataBuffer(0)->GetCapacity());
        ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
        for (int n = 1; n <= 700; ++n) {
            ClearErrors();
            ASSERT_EQ(proxy.NextCycle(), 0) << n;
            ASSERT_EQ(CycleNumber(proxy), n);
        }
        EXPECT_EQ(cycle->GetNumberOfMarkers(), 4);
        EXPECT_EQ(Reported(registered, "command received 287"), 2u);
    }
}

// A batch that does not fit fails the cycle. A message of another class settles nothing: the
// next call waits for the batch still owed. A batch refused drops the rest of its request: the
// next call asks for the next batch (here refused in turn), instead of handing out a cycle the
// refused batch left out.
TEST(BufferedCycles, BatchesThatDoNotFitFailTheCycle)
{
    struct Row {
        const char* fault;
        std::vector<int> codes;
        int nextRoot;              // of the call after
        std::size_t requests;      // getBufferedCycleData by then
    };
    const Row rows[] = {
        {"foreign", {35802, 35803, 35321, 35313}, 35807, 1},
        {"index", {30002, 35301, 35804, 35803, 35321, 35313}, 30002, 2},
        {"oversize", {30001, 35804, 35803, 35321, 35313}, 30001, 2},  // root and top
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        Registered registered({"--buffered-cycles", "10", "--batch-fault", row.fault});
        KT850DriverProxy& proxy = *registered.proxy;
        Initialise(registered, Settings(0x20, 66666, kBufferedLinear));
        ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
        ClearErrors();
        EXPECT_EQ(proxy.NextCycle(), 35313);
        const std::vector<int> codes = ErrorCodes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), row.codes.front()) << testing::PrintToString(codes);
        EXPECT_EQ(TopCodes(row.codes.size() - 1), std::vector<int>(row.codes.begin() + 1, row.codes.end()));
        EXPECT_EQ(CycleNumber(proxy), 0);
        ClearErrors();
        EXPECT_EQ(proxy.NextCycle(), 35313);
        EXPECT_EQ(ErrorCodes().front(), row.nextRoot) << testing::PrintToString(ErrorCodes());
        EXPECT_EQ(CycleNumber(proxy), 0);
        EXPECT_EQ(Reported(registered, "command received 287"), row.requests);
    }
}

// A request whose answer comes after its wait of 10 s (50 ms after it, on the driver's virtual
// time) owes its batches all the same: the driver sent them. The next call takes them and hands
// out the first cycle, asking for nothing; a request anew would bring cycles 656 on, those
// before lost.
TEST(BufferedCycles, ARequestAnsweredAfterItsWaitOwesItsBatches)
{
    InitialisedOnVirtualTime registered({"--buffered-cycles", "700", "--on", "287#1=late:10050,ack"},
                                        Settings(0x20, 66666, kBufferedLinear));
    KT850DriverProxy& proxy = *registered.proxy;
    ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313);
    EXPECT_TRUE(KErrorHandler::GetInstance()->HasError(17003)) << testing::PrintToString(ErrorCodes());
    ClearErrors();
    ASSERT_EQ(proxy.NextCycle(), 0) << testing::PrintToString(ErrorCodes());
    EXPECT_EQ(CycleNumber(proxy), 1);
    EXPECT_EQ(registered.LinesWith("command received 287"), 1u);
}

// Controllers the driver no longer reports after a batch was handed out (a ConnectedDevices of one
// controller with the answer to RunUnitTests) fail the next cycle with 35808: the buffers still
// hold the batch of two, and nothing of it is handed out.
TEST(BufferedCycles, ControllersGoneAfterABatchWasHandedOutFailTheNextCycle)
{
    Registered registered(TwoCameras({"--buffered-cycles", "10", "--on", "285=devices:1,ack"}));
    KT850DriverProxy& proxy = *registered.proxy;
    Initialise(registered, Settings(0x20, 66666, kBufferedLinear));
    ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
    ASSERT_EQ(proxy.NextCycle(), 0);
    ASSERT_EQ(CycleNumber(proxy, 1), 1);
    ASSERT_EQ(proxy.RunUnitTests(), 0);
    ASSERT_EQ(proxy.GetNumberOfControllers(), 1);
    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313);
    EXPECT_EQ(ErrorCodes().front(), KDriverObserverBufferedCycleData::kErrorControllersChanged)
        << testing::PrintToString(ErrorCodes());
    EXPECT_EQ(CycleNumber(proxy, 0), 1);
}

// A download hands out one cycle of one request for every controller, the one after the cycle
// handed out last, or fails: when a batch comes after the data connection's wait (it is kept for
// its request, and every cycle comes), when the driver reports fewer controllers than the
// cycles were laid out for (in its answer to enableBufferedCyclesDownload, or as the driver of
// a new registration: nothing is asked of it), and when a batch's cycles are of another size
// than the layout's (refused whole).
TEST(BufferedCycles, NoCycleIsHandedOutBesideAnotherRequestsOrInAnotherLayout)
{
    struct Row {
        const char* what;
        std::vector<std::string> options;  // beside two controllers and their cameras
        // What happens once the layout is made, before the download is allowed; the driver the
        // download then runs against, when another.
        std::function<std::unique_ptr<DriverPeer>(Registered&, RunningAheadClock&)> before;
        int end;                    // the root of the call that ends the row
        int handedOut;              // cycles 1 to handedOut, of both controllers
        std::vector<int> failures;  // the roots of calls before the end that may fail
        std::size_t requests;       // getBufferedCycleData the driver received
    };
    const Row rows[] = {
        {"controller 1's first batch comes 250 ms after controller 0's, past the data connection's wait",
         {"--buffered-cycles", "700", "--batch-fault", "late:250"}, nullptr, 12807, 700, {2000, 35807}, 2},
        {"enableBufferedCyclesDownload is answered with ConnectedDevices of controller 0 alone",
         {"--buffered-cycles", "10", "--on", "288=devices:1"}, nullptr, 35808, 0, {}, 0},
        {"a registration with a driver of one controller", {}, DriverOfOneControllerInstead, 35808, 0, {}, 0},
        {"controller 0's batch holds cycles of 104 bytes, laid out in 100",
         {"--buffered-cycles", "10", "--batch-fault", "size"}, nullptr, 12809, 0, {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RunningAheadClock clock;
        Registered registered(TwoCameras(row.options), &clock);
        KT850DriverProxy& proxy = *registered.proxy;
        Initialise(registered, Settings(0x20, 66666, kBufferedLinear));
        const std::unique_ptr<DriverPeer> other = row.before ? row.before(registered, clock) : nullptr;
        DriverPeer& driver = other ? *other : registered.driver;
        ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);

        int handedOut = 0;
        int end = 0;
        std::vector<std::string> wrong;
        for (int call = 1; call <= row.handedOut + 20 && end == 0; ++call) {
            ClearErrors();
            if (proxy.NextCycle() == 0) {
                ++handedOut;
                if (CycleNumber(proxy, 0) != handedOut || CycleNumber(proxy, 1) != handedOut)
                    wrong.push_back("call " + std::to_string(call) + " handed out cycle "
                                    + std::to_string(CycleNumber(proxy, 0)) + " of controller 0 and "
                                    + std::to_string(CycleNumber(proxy, 1)) + " of controller 1 as cycle "
                                    + std::to_string(handedOut));
                continue;
            }
            const int root = ErrorCodes().front();
            if (root == row.end)
                end = root;
            else if (std::find(row.failures.begin(), row.failures.end(), root) == row.failures.end())
                wrong.push_back("call " + std::to_string(call) + " failed with "
                                + testing::PrintToString(ErrorCodes()));
        }
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " calls went wrong; the first: " << wrong.front();
        EXPECT_EQ(handedOut, row.handedOut);
        EXPECT_EQ(end, row.end);
        EXPECT_EQ(Reported(proxy, driver, "command received 287"), row.requests);
    }
}

// A batch that never comes: the calls after its request wait for it and ask the driver for nothing,
// until it has been owed for the bound of 10 s from the request: then the data connection is
// given up, and every later call fails at once with the lost connection's code, until a
// registration connects anew, which owes nothing: the driver's next request is answered whole.
// Once measuring, where the data connection waits 30 s, the request's own call waits no longer
// than the bound and gives the data connection up. The driver runs on virtual time, so that the
// bound is measured from the request as the driver took it.
TEST(BufferedCycles, ABatchThatNeverComesCostsTheDataConnectionAfterItsBound)
{
    constexpr int64_t kBound = 10000;
    // A wait that ends on the proxy's clock may end a look after its time.
    constexpr int64_t kLook = 2;
    for (const bool measuring : {false, true}) {
        SCOPED_TRACE(measuring ? "measuring" : "not measuring");
        InitialisedOnVirtualTime registered(TwoCameras({"--buffered-cycles", "700", "--batch-fault", "lost"}),
                                            Settings(0x20, 66666, kBufferedLinear));
        KT850DriverProxy& proxy = *registered.proxy;
        VirtualTimeDriver& driver = registered.driver;
        if (measuring) {
            ASSERT_EQ(proxy.StartMeasuring(), 0);
        }
        ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);

        // The calls that wait for the batch, the first of them the request's own, with the pauses
        // before them; the first that ends past the bound gives the data connection up, and none
        // waits past it.
        const std::vector<int> pauses = measuring ? std::vector<int> {0} : std::vector<int> {0, 0, 8000, 2000};
        for (std::size_t call = 0; call < pauses.size(); ++call) {
            driver.Pause(pauses[call]);
            const int64_t start = driver.Time();
            ClearErrors();
            EXPECT_EQ(proxy.NextCycle(), 35313) << "call " << call;
            const int64_t request = registered.Received("287");
            const int64_t owed = driver.Time() - request;
            const std::vector<int> codes = ErrorCodes();
            if (call == 0 && !measuring) {
                EXPECT_EQ(codes, (std::vector<int> {2000, 35804, 35803, 35321, 35313}));
            } else {
                EXPECT_EQ(codes, (std::vector<int> {35807, 35803, 35321, 35313})) << "call " << call;
            }
            EXPECT_EQ(proxy.GetDataConnection()->IsConnectionLost(), owed >= kBound)
                << "call " << call << " ended " << owed << " ms after the request";
            EXPECT_LE(driver.Time(), std::max(start, request + kBound) + kLook)
                << "call " << call << " waited past the bound";
        }
        EXPECT_NE(KErrorHandler::GetInstance()->GetRootErrorText().find("given up"), std::string::npos);
        EXPECT_TRUE(proxy.GetDataConnection()->IsConnectionLost());
        for (int call = 0; call < 2; ++call) {
            const int64_t start = driver.Time();
            ClearErrors();
            EXPECT_EQ(proxy.NextCycle(), 35313);
            EXPECT_TRUE(KSocket::IsConnectionLostError(ErrorCodes().front())) << testing::PrintToString(ErrorCodes());
            EXPECT_EQ(driver.Time(), start) << "waited for something";
        }
        EXPECT_EQ(registered.LinesWith("command received 287"), 1u);

        // The driver's next batches, for a new request, come whole.
        ClearErrors();
        ASSERT_EQ(proxy.RegisterWithT850Driver(""), 0) << testing::PrintToString(ErrorCodes());
        ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
        ClearErrors();
        ASSERT_EQ(proxy.NextCycle(), 0) << testing::PrintToString(ErrorCodes());
        EXPECT_EQ(CycleNumber(proxy, 0), 656);
        EXPECT_EQ(CycleNumber(proxy, 1), 656);
        EXPECT_EQ(registered.LinesWith("command received 287"), 2u);
    }
}

TEST(BufferedCycles, ABufferHandsOutOnlyTheCyclesItsBatchCarried)
{
    Registered registered({});
    KT850DriverProxy& proxy = *registered.proxy;
    Initialise(registered, Settings(0x20, 66666, kBufferedLinear));
    KCycleDataBuffer& buffer = *proxy.GetCycleDataBuffer(0);
    ClearErrors();
    EXPECT_EQ(buffer.NextBufferedCycle(), 12805) << "no batch yet";

    // Two 6D cycles, 100 bytes each.
    Bytes cycles;
    for (uint16_t n : {21, 22}) {
        Body cycle;
        cycle.U16(n).U16(0);
        for (int i = 0; i < 12; ++i)
            cycle.F64(i);
        cycles = Concat({cycles, cycle});
    }
    ASSERT_EQ(buffer.Fill(cycles.data(), 2, 100, false), 0);
    ASSERT_EQ(buffer.NextBufferedCycle(), 0);
    ASSERT_EQ(buffer.NextBufferedCycle(), 0);
    EXPECT_EQ(CycleNumber(proxy), 22);
    EXPECT_EQ(buffer.NextBufferedCycle(), 12805);

    // A batch of cycles of another size, or of more than the slots hold, is refused whole: cut
    // in the buffer's own size, the bytes of one cycle would be handed out as parts of two. The
    // buffer then holds none.
    const struct {
        uint32_t count;
        uint32_t size;
    } refused[] = {{4, 50}, {1, 104}, {buffer.GetCapacity() + 1, 100}};
    for (const auto& batch : refused) {
        ASSERT_EQ(buffer.Fill(cycles.data(), 2, 100, false), 0);
        ClearErrors();
        EXPECT_EQ(buffer.Fill(cycles.data(), batch.count, batch.size, false), 12809) << batch.size;
        EXPECT_EQ(ErrorCodes(), std::vector<int> {12809});
        EXPECT_EQ(buffer.NextBufferedCycle(), 12805) << batch.size;
        EXPECT_EQ(CycleNumber(proxy), 22);
    }

    // A cycle too large for a batch refuses the buffered initialisation, though a message
    // would carry it: 100 + 4 + 6 x (86 + 2 x (2048 + 2048 + 1312)) = 65516 bytes.
    const KT850CameraSettings wide = FixedWindows(2048, 1312);
    const KT850CycleSettings pixels = Settings(0x21, 66666, kBufferedLinear, 6);
    ClearErrors();
    EXPECT_EQ(proxy.InitialiseDriver(&pixels, &wide), 35305);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {12808, 35305}));
    EXPECT_FALSE(proxy.IsBufferedMode());

    // Windows of their own size are counted in the cycle's size: 100 + 4 + 2 x (86 + 2 x 30).
    const KT850CameraSettings narrow = FixedWindows(10);
    const KT850CycleSettings twoPixels = Settings(0x21, 66666, kBufferedLinear, 2);
    ASSERT_EQ(proxy.InitialiseDriver(&twoPixels, &narrow), 0);
    EXPECT_EQ(proxy.GetMinimumEncodedCycleSize(), 100 + 4 + 2 * (86 + 60));
    ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
}

namespace {

// What one call did, written as a line: when it began and ended on the virtual time (from the
// given moment), its result, the root of its error tree, the cycle in the objects and whether
// the data connection was given up.
std::string CallLine(KT850DriverProxy& proxy, VirtualTimeDriver& driver, int64_t from, int (*call)(KT850DriverProxy&))
{
    const int64_t start = driver.Time() - from;
    ClearErrors();
    const int result = call(proxy);
    return std::to_string(start) + "-" + std::to_string(driver.Time() - from) + ": " + std::to_string(result) + " root "
           + std::to_string(KErrorHandler::GetInstance()->GetRootErrorCode()) + " cycle "
           + std::to_string(CycleNumber(proxy)) + (proxy.GetDataConnection()->IsConnectionLost() ? " given up" : "")
           + "\n";
}

int Next(KT850DriverProxy& proxy)
{
    return proxy.NextCycle();
}

// What the calls of an application did, each way it takes cycles, on the driver's virtual time
// started at the moment: polls, one of whose cycles the driver lost, until the bound gives the
// data connection up; a stream of cycles, among which the driver reports new states, which the
// next cycle taken a millisecond after the last look at the command connection applies, and
// not one taken at once; the buffered cycles downloaded in two batches; and a download whose
// batch never comes, until the bound gives the data connection up.
std::string WhatTheCallsDid(int64_t startMs)
{
    std::string seen;
    {
        InitialisedOnVirtualTime registered({"--on", "279#3=ack,lost"}, Settings(0x10), startMs);
        const int64_t from = registered.driver.Time();
        seen += "polls\n";
        for (int poll = 0; poll < 40 && !registered.proxy->GetDataConnection()->IsConnectionLost(); ++poll) {
            registered.driver.Pause(500);
            seen += CallLine(*registered.proxy, registered.driver, from, Next);
        }
    }
    {
        InitialisedOnVirtualTime registered({"--stream-burst", "20", "--on", "280=status:5/6"}, Settings(0x10),
                                            startMs);
        KT850DriverProxy& proxy = *registered.proxy;
        const int64_t from = registered.driver.Time();
        seen += "stream\n";
        EXPECT_EQ(proxy.StartStream(), 0);
        const int notice = KT850DriverProxy::AcknowledgeWindow(66666) / 8 + 1;
        for (int cycle = 1; cycle <= notice + 1; ++cycle)
            seen += CallLine(proxy, registered.driver, from, Next);
        seen += "states " + std::to_string(proxy.GetControllerState(0)) + "\n";
        registered.driver.Pause(1);
        seen += CallLine(proxy, registered.driver, from, Next);
        seen += "states " + std::to_string(proxy.GetControllerState(0)) + "/" + std::to_string(proxy.GetCameraState(0, 0))
                + "\n";
    }
    {
        InitialisedOnVirtualTime registered({"--buffered-cycles", "700"}, Settings(0x20, 66666, kBufferedLinear),
                                            startMs);
        KT850DriverProxy& proxy = *registered.proxy;
        const int64_t from = registered.driver.Time();
        seen += "download\n";
        EXPECT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
        int handedOut = 0;
        for (int cycle = 1; cycle <= 700; ++cycle)
            handedOut += proxy.NextCycle() == 0 && CycleNumber(proxy) == cycle;
        seen += std::to_string(handedOut) + " cycles in " + std::to_string(registered.LinesWith("command received 287"))
                + " batches\n";
        seen += CallLine(proxy, registered.driver, from, Next);
    }
    {
        InitialisedOnVirtualTime registered(TwoCameras({"--buffered-cycles", "700", "--batch-fault", "lost"}),
                                            Settings(0x20, 66666, kBufferedLinear), startMs);
        KT850DriverProxy& proxy = *registered.proxy;
        const int64_t from = registered.driver.Time();
        seen += "a batch never comes\n";
        EXPECT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
        for (const int pauseMs : {0, 0, 8000, 2000}) {
            registered.driver.Pause(pauseMs);
            seen += CallLine(proxy, registered.driver, from, Next);
        }
    }
    return seen;
}

}

// An application runs for months, and so does the machine: on a clock started 25 or 50 days in,
// as a steady clock reads on a machine up for so long, every way of taking cycles does as on a
// clock just started, to the millisecond of the virtual time.
TEST(CyclesMonthsIn, EveryWayOfTakingCyclesIsAsOnTheFirstDay)
{
    const std::string firstDay = WhatTheCallsDid(VirtualTimeDriver::kStartMs);
    // The first day's calls did what each way promises.
    EXPECT_NE(firstDay.find(" given up\nstream"), std::string::npos) << firstDay;
    EXPECT_NE(firstDay.find("states 2\n"), std::string::npos) << firstDay;
    EXPECT_NE(firstDay.find("states 5/6\n"), std::string::npos) << firstDay;
    EXPECT_NE(firstDay.find("700 cycles in 2 batches\n"), std::string::npos) << firstDay;
    for (const int64_t days : {25, 50}) {
        SCOPED_TRACE(std::to_string(days) + " days in");
        EXPECT_EQ(WhatTheCallsDid(VirtualTimeDriver::kStartMs + days * kDayMs), firstDay);
    }
}
