// The connection to the probe and its states against the fake probe behind the fake timing
// board, with a recording stand-in for the link and a clock the test moves: connecting and
// the connect blink, a lost probe and its return, the PC's commands in each state and while
// the wireless link is down, and the forwarding of alarms.

#include "probe_connection_support.h"

#include "long_spans.h"
#include "probe/device/KProbeBeeper.h"
#include "probe/device/KProbeButtons.h"
#include "probe/device/KProbeFeedbackLed.h"

#include <algorithm>
#include <map>
#include <random>

namespace {

using Connection = KConnectionToProbe;
using Strings = std::vector<std::string>;

class ProbeConnection : public ProbeConnectionTest {
protected:
    // One tick after the milliseconds that succeeds (root error 0) or fails with the root error
    // of a report the link refuses: the connected probe's button event, or the connection of
    // the probe that the tick identifies. Checks that it did, and returns how often the link
    // was told of a failed tick.
    long ReportsOfTick(int64_t milliseconds, int rootError)
    {
        link_.results.clear();
        const bool pressed = rootError != 0 && connection_->GetState() == KConnectionToProbe::kConnected;
        if (pressed) {
            link_.results["OnButtonEvent"] = rootError;
            Change("probe press 1");
        } else if (rootError != 0) {
            link_.results["OnProbeConnected"] = rootError;
        }
        EXPECT_EQ(0, Tick(milliseconds));
        if (rootError == 0) {
            EXPECT_EQ(KConnectionToProbe::kConnected, connection_->GetState());
        } else {
            EXPECT_EQ(rootError, KErrorHandler::GetInstance()->GetRootErrorCode());
            EXPECT_EQ(KConnectionToProbe::kConnecting, connection_->GetState());
        }
        const std::vector<std::string> reports = link_.New();
        if (pressed)
            Change("probe release 1");
        return std::count(reports.begin(), reports.end(), "OnError()");
    }

    // Ticks from a tick on which the probe leaves a command unanswered until the recovery
    // ends, each succeeding and telling the link nothing before the last; how many.
    int TicksOfARecovery()
    {
        int ticks = 0;
        do {
            EXPECT_EQ(std::vector<std::string>(), link_.New());
            EXPECT_EQ(0, Tick()) << ErrorTreeText();
        } while (++ticks < 40 && meta_->IsRecovering());
        EXPECT_FALSE(meta_->IsRecovering());
        return ticks;
    }
};

TEST_F(ProbeConnection, ConnectingReportsTheProbeAndBlinksTheExteriorLed)
{
    Connection& connection = Start();
    EXPECT_EQ(Connection::kConnecting, connection.GetState());

    // The timing board is tried once a second until it answers (the first attempt of the
    // process at once); a second later the probe is identified.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, Tick(kTick));
    if (!meta_->IsConnected()) {
        EXPECT_EQ(0, Tick(900));
        EXPECT_FALSE(meta_->IsConnected());
        EXPECT_EQ(0, Tick(100));
    }
    EXPECT_TRUE(meta_->IsConnected());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, Tick(900));
    EXPECT_EQ(Connection::kConnecting, connection.GetState());
    EXPECT_EQ(std::vector<std::string>(), link_.New());
    EXPECT_EQ(std::vector<std::string>(), NewProbeCommands());
    EXPECT_EQ(0, Tick(100));
    ASSERT_EQ(Connection::kConnected, connection.GetState());
    EXPECT_EQ(std::vector<std::string>({"OnProbeConnected(NMB-2345,type 0,markers 9,tip 3)"}), link_.New());
    EXPECT_EQ(std::vector<std::string>({"1", "2", "17", "16", "34"}), NewProbeCommands());
    EXPECT_NE(nullptr, connection.GetProbeCommunicator());

    // The blink: the exterior-button LED lit for about 150 ms in every 400 ms, three times.
    std::vector<std::string> switched;
    std::vector<int> at;
    for (int elapsed = 0; elapsed <= 1500; elapsed += 10) {
        ASSERT_EQ(0, Tick(10));
        for (const std::string& command : NewProbeCommands())
            if (command == "50" || command == "51") {
                switched.push_back(command);
                at.push_back(elapsed);
            }
    }
    EXPECT_EQ(std::vector<std::string>({"50", "51", "50", "51", "50", "51"}), switched);
    ASSERT_EQ(6u, at.size());
    EXPECT_EQ(0, at[0]);
    EXPECT_NEAR(150, at[1], 20);
    EXPECT_NEAR(400, at[2], 20);
    EXPECT_NEAR(550, at[3], 20);
    EXPECT_NEAR(800, at[4], 20);
    EXPECT_NEAR(950, at[5], 20);
    EXPECT_EQ(KProbeFeedbackLed::kNotActive, connection.GetFeedbackLed(1)->GetState());
}

// Without a daemon there is no timing board: each failed attempt starts the wait for the next
// one anew, so that over three seconds of ticks the board is tried once a second.
TEST_F(ProbeConnection, WithoutATimingBoardItIsTriedOnceASecond)
{
    Connection& connection = Start();
    daemon_.reset();
    std::vector<int64_t> attempts;
    int failed = 0;
    testing::internal::CaptureStdout();
    for (int tick = 0; tick < 300 && failed == 0; ++tick) {
        ResetErrors();
        failed = Tick(10);
        // An attempt leaves its failure in the tree, dismissed; a tick that waits leaves none.
        if (!ErrorCodes().empty()) {
            const KMillisecondStamp now = clock_.Now();
            attempts.push_back(now.seconds * int64_t {1000} + now.milliseconds);
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, failed);
    EXPECT_FALSE(meta_->IsConnected());
    EXPECT_EQ(Connection::kConnecting, connection.GetState());
    // Three, and one more when this is the process's first attempt, which comes at once.
    ASSERT_GE(attempts.size(), 3u);
    ASSERT_LE(attempts.size(), 4u);
    // A tick that waits moves the clock by 11 ms (its own 10 and the 1 ms it sleeps), so the
    // first tick that finds more than 999 ms passed comes exactly 1000 ms after the attempt.
    std::vector<int64_t> gaps;
    for (std::size_t i = 1; i < attempts.size(); ++i)
        gaps.push_back(attempts[i] - attempts[i - 1]);
    EXPECT_EQ(std::vector<int64_t>(gaps.size(), 1000), gaps);
}

TEST_F(ProbeConnection, EachProbeKindConnectsOnItsPortAndAWrongOneIsSoughtAgain)
{
    Connected({"probe serial 1234"}, Meta::kPortVrx1);
    EXPECT_EQ(std::vector<std::string>(), link_.New());
    EXPECT_EQ("OnProbeConnected(BRV-1234,type 1,markers 20,tip 3)", link_.calls.back());

    // A Brevis on the NMB port is never taken; the probe side keeps seeking it.
    Connection& connection = Start({"probe serial 1234"}, Meta::kPortNmb);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(0, Tick());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Connection::kConnecting, connection.GetState());
    EXPECT_EQ(std::vector<int>({45211, 45602, 40401, 40014, 40400}), ErrorCodes());
    // Each attempt fails the tick; the link is told of it once a second at most (the 60 ticks
    // take 3 s).
    const std::vector<std::string> reports = link_.New();
    EXPECT_FALSE(reports.empty());
    EXPECT_LE(reports.size(), 4u);
    for (const std::string& report : reports)
        EXPECT_EQ("OnError()", report);
}

// Which failed ticks the link is told of: a failure that persists, with the same root error
// tick after tick, once a second, whatever ticks succeeded in between; a failure with a root
// error the link was not told of within the last second at once. Each tick at its time (from
// the probe's connection on) succeeds, or fails with the root error of a report the link
// refuses: the connected probe's button event, or the connection of the probe that the tick
// identifies.
TEST_F(ProbeConnection, APersistingFailureIsToldOnceASecondAndANewOneAtOnce)
{
    const int passed = 0;
    const int first = 4711;
    const int second = 4712;
    struct Pass {
        int atMs;
        int rootError;
        bool told;
    };
    struct Case {
        const char* name;
        std::vector<Pass> passes;
    };
    const Case cases[] = {
        {"one failure persisting",
         {{0, first, true}, {51, first, false}, {1000, first, false}, {1001, first, true}, {1052, first, false},
          {2002, first, true}}},
        {"a failure, the probe connected again, a failure of its own",
         {{0, first, true}, {300, passed, false}, {600, second, true}, {651, second, false}}},
        {"the same failure after a tick that succeeded",
         {{0, first, true}, {51, passed, false}, {102, first, false}, {153, passed, false}, {1001, first, true}}},
        {"two failures in turn, each bounded on its own",
         {{0, first, true}, {51, second, true}, {102, first, false}, {153, second, false}, {1001, first, true},
          {1052, second, true}, {1103, first, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link_.results.clear();
        Connected();
        int now = 0;
        for (const Pass& pass : c.passes) {
            SCOPED_TRACE("at " + std::to_string(pass.atMs) + " ms, root error " + std::to_string(pass.rootError));
            EXPECT_EQ(pass.told ? 1 : 0, ReportsOfTick(pass.atMs - now, pass.rootError));
            now = pass.atMs;
        }
    }
}

// Spans of quiet after a report of the probe side, from within a second to months, and whether
// a report of the same kind is due again at once after them. The probe process runs for months:
// a report is judged by its age the same on day 100 as on day 1.
struct Quiet {
    const char* name;
    int64_t ms;
    bool toldAtOnce;
};

std::vector<Quiet> Quiets()
{
    std::vector<Quiet> quiets = {{"500 ms", 500, false}};
    for (const LongSpan& span : LongSpans())
        quiets.push_back({span.name, span.ms, true});
    return quiets;
}

TEST_F(ProbeConnection, AFailureToldBeforeIsToldAtOnceAfterDaysOfQuiet)
{
    const int root = 4711;
    for (const Quiet& quiet : Quiets()) {
        SCOPED_TRACE(quiet.name);
        link_.results.clear();
        Connected();
        EXPECT_EQ(1, ReportsOfTick(kTick, root));
        EXPECT_EQ(0, ReportsOfTick(kTick, 0));
        EXPECT_EQ(quiet.toldAtOnce ? 1 : 0, ReportsOfTick(quiet.ms, root));
    }
}

TEST_F(ProbeConnection, AnAlarmToldBeforeIsToldAtOnceWhenRaisedAgainAfterDaysOfQuiet)
{
    const Strings told = {"OnProbeAlarm(current too high)"};
    // The alarms the link was told of since the last look (the temperatures read after a
    // quiet are told too).
    const auto alarms = [this] {
        Strings found;
        for (const std::string& call : link_.New())
            if (call.rfind("OnProbeAlarm(", 0) == 0)
                found.push_back(call);
        return found;
    };
    for (const Quiet& quiet : Quiets()) {
        SCOPED_TRACE(quiet.name);
        Connected();
        Change("probe status 0x88");
        EXPECT_EQ(0, Tick());
        EXPECT_EQ(told, alarms());
        // Told, the probe's condition was reset.
        EXPECT_EQ(Strings({"3"}), NewCommandsAmong({"3"}));
        EXPECT_EQ(0, Tick());
        EXPECT_EQ(Strings(), alarms());
        Change("probe status 0x88");
        EXPECT_EQ(0, Tick(quiet.ms));
        EXPECT_EQ(quiet.toldAtOnce ? told : Strings(), alarms());
        // Within the second the condition stays on the probe, and is told once the second is
        // over.
        if (!quiet.toldAtOnce) {
            EXPECT_EQ(0, Tick(1000 - quiet.ms + 1));
            EXPECT_EQ(told, alarms());
        }
    }
}

// An alarm the link never takes fails every tick of the connected probe, and the tick after it
// finds the probe again: the link is told of the failure once a second, not on every other tick.
TEST_F(ProbeConnection, AFailureBetweenReconnectsIsToldOnceASecond)
{
    Connection& connection = Connected();
    Change("probe status 0x88");
    link_.results["OnProbeAlarm"] = 4711;
    std::vector<int> told;
    int failed = 0;
    int reconnected = 0;
    for (int at = kTick; at <= 2000; at += kTick) {
        const int before = connection.GetState();
        EXPECT_EQ(0, Tick());
        failed += before == Connection::kConnected && connection.GetState() == Connection::kConnecting;
        reconnected += before == Connection::kConnecting && connection.GetState() == Connection::kConnected;
        for (const std::string& report : link_.New())
            if (report == "OnError()")
                told.push_back(at);
    }
    EXPECT_EQ(20, failed);
    EXPECT_EQ(19, reconnected);
    EXPECT_EQ(std::vector<int>({kTick, kTick + 20 * kTick}), told);
}

// The same rule over seeded schedules: ticks at drawn times that succeed, or fail with one of a
// few root errors in whichever state the probe side is, so that the probe comes and goes
// between them. A tick comes mostly after the main loop's period, now and then after a pause
// about as long as a second, and often on purpose at the edge of the second after the last
// report of a root error, failing with it again: 1 ms before the second is over, just as it is
// over, or 1 ms after. After every tick: a root error the link was told of within the last
// second, a second ago included, is not told again, and any other is told on the tick it fails.
TEST_F(ProbeConnection, ErrorReportsHoldTheirBoundOverSeededSchedules)
{
    // The bound docs/probe.md promises, once a second: the test's own, so that a product whose
    // interval changed fails it.
    const int kSecondMs = 1000;
    const int kSchedules = 60;
    const int kTicks = 40;
    const int roots[] = {4711, 4712, 4713};
    const int kRoots = sizeof roots / sizeof *roots;
    std::map<int, int> edgeTicks;   // ms from the end of a reported error's second -> ticks drawn there
    for (uint32_t seed = 1; seed <= kSchedules && !HasFailure(); ++seed) {
        std::mt19937 random(seed);
        link_.results.clear();
        Connected();
        std::map<int, int> toldAt;   // root error -> when the link was told of it last
        int now = 0;
        for (int tick = 0; tick < kTicks && !HasFailure(); ++tick) {
            int gap = 0;
            int root = 0;
            if (!toldAt.empty() && random() % 3 == 0) {
                const auto told = std::next(toldAt.begin(), static_cast<long>(random() % toldAt.size()));
                const int fromEdge = static_cast<int>(random() % 3) - 1;
                const int at = told->second + kSecondMs + fromEdge;
                if (at > now) {
                    gap = at - now;
                    root = told->first;
                    ++edgeTicks[fromEdge];
                }
            }
            if (gap == 0) {
                gap = random() % 4 == 0 ? static_cast<int>(random() % 1200) + 1 : kTick;
                root = random() % 2 == 0 ? roots[random() % kRoots] : 0;
            }
            now += gap;
            SCOPED_TRACE("seed " + std::to_string(seed) + ", tick " + std::to_string(tick) + " at " + std::to_string(now)
                         + " ms, root error " + std::to_string(root));
            const auto last = toldAt.find(root);
            const bool due = root != 0 && (last == toldAt.end() || now - last->second > kSecondMs);
            EXPECT_EQ(due ? 1 : 0, ReportsOfTick(gap, root));
            if (due)
                toldAt[root] = now;
        }
    }
    // The schedules reach the edge from both sides and on it.
    if (HasFailure())
        return;
    for (const int fromEdge : {-1, 0, 1})
        EXPECT_GT(edgeTicks[fromEdge], 0) << fromEdge << " ms from the end of the second";
}

// The probe holds its answer to one command of the identification back and sends it just
// before its answer to the next command: the wait for the late answer has given up, and the
// next wait sees two answers where it waits for one. Neither is taken for the other: the
// identification fails and is tried again on a later tick, and the PC learns of the probe once,
// with its own serial number and software version.
TEST_F(ProbeConnection, ALateAnswerDuringIdentificationIsNotTakenForTheNextOne)
{
    const struct {
        const char* name;
        int command;
    } cases[] = {
        {"minor version", 2},
        {"serial number, low byte", 17},
        {"serial number, high byte", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("late answer to ") + c.name);
        link_.probeVersions.clear();
        Connection& connection = Start({"probe late " + std::to_string(c.command)});
        meta_->SetProbeAnswerClock(silence_);
        testing::internal::CaptureStdout();
        for (int i = 0; i < 60 && connection.GetState() != Connection::kConnected; ++i)
            ASSERT_EQ(0, Tick());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(Connection::kConnected, connection.GetState());
        EXPECT_EQ(std::vector<std::string>({"OnProbeConnected(NMB-2345,type 0,markers 9,tip 3)"}), link_.New());
        EXPECT_EQ(std::vector<std::string>({"2.9"}), link_.probeVersions);
        EXPECT_EQ(1u, daemon_->LinesStartingWith("probe held answer sent").size());
    }
}

// Nothing in these objects connects the daemon again once its connection is lost: the tick
// fails, after the link was told, for the process to build its objects anew.
TEST_F(ProbeConnection, ALostDaemonConnectionFailsTheTick)
{
    struct Case {
        const char* fault;
        const char* cut;   // the daemon's line after which the rest of a message never comes
    };
    for (const Case& c : {Case {"once poll cut", "poll answer cut"}, Case {"once return oversize", nullptr}}) {
        SCOPED_TRACE(c.fault);
        Connection& connection = Connected();
        Change(c.fault);
        if (c.cut)
            daemonClock_.PassOnceShown(c.cut);
        EXPECT_EQ(Connection::kErrorGo, Tick());
        EXPECT_EQ(Connection::kConnecting, connection.GetState());
        EXPECT_EQ(std::vector<std::string>({"OnProbeDisconnected()", "OnError()"}), link_.New());
        // So does every later tick; the link was told within the second.
        EXPECT_EQ(Connection::kErrorGo, Tick());
        EXPECT_EQ(std::vector<std::string>(), link_.New());
    }
}

TEST_F(ProbeConnection, ASilentProbeIsReportedGoneAndFoundAgain)
{
    Connection& connection = Connected();
    meta_->SetProbeAnswerClock(silence_);
    Change("probe unplug");
    TicksOfARecovery();
    EXPECT_EQ(Connection::kConnecting, connection.GetState());
    EXPECT_EQ(std::vector<std::string>({"OnProbeDisconnected()"}), link_.New());
    EXPECT_EQ(nullptr, connection.GetProbeCommunicator());
    EXPECT_EQ(nullptr, connection.GetButtons());

    // With the timing board still there, the probe is sought on every tick, at once.
    NewProbeCommands();
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(std::vector<std::string>({"1"}), NewProbeCommands());
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(std::vector<std::string>({"1"}), NewProbeCommands());
    EXPECT_EQ(std::vector<std::string>(), link_.New());

    Change("probe plug");
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(Connection::kConnected, connection.GetState());
    EXPECT_EQ(std::vector<std::string>({"OnProbeConnected(NMB-2345,type 0,markers 9,tip 3)"}), link_.New());
    EXPECT_NE(nullptr, connection.GetButtons());
}

// A probe silent long enough to need a recovery may come back as another probe: after the
// recovery its serial number is asked, and a probe that is not the identified one, or that the
// wireless kit cannot reach, is reported gone and then identified anew.
TEST_F(ProbeConnection, AProbeSwappedDuringARecoveryIsReportedAsANewProbe)
{
    struct Case {
        const char* name;
        Strings lines;        // before the ticks
        Strings tick;         // what reaches the PC on the ticks of the recovery
        Strings commands;     // the probe commands of those ticks
        Strings between;      // before the next tick
        Strings next;         // what reaches the PC on the next tick
        std::string probe;    // the identified probe's serial number and software version then
    };
    const std::vector<Case> cases = {
        {"the same probe", {"probe drop 1 32"}, {}, {"32", "46 17", "32", "17", "16"}, {}, {}, "NMB-2345 2.9"},
        {"swapped", {"probe drop 1 32", "probe on 46 serial 3001", "probe on 46 version 3.4"},
         {"OnProbeDisconnected()"}, {"32", "46 17", "32", "17", "16"}, {},
         {"OnProbeConnected(NMB-3001,type 0,markers 9,tip 3)"}, "NMB-3001 3.4"},
        {"gone behind the wireless kit", {"probe drop 1 32", "probe on 46 wireless down"}, {"OnProbeDisconnected()"},
         {"32", "46 17", "32", "17"}, {"probe wireless up"}, {"OnProbeConnected(NMB-2345,type 0,markers 9,tip 3)"},
         "NMB-2345 2.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection& connection = Connected();
        meta_->SetProbeAnswerClock(silence_);
        for (const std::string& line : c.lines)
            Change(line);
        // The dropped command on one tick, the recovery and the command again on the next.
        EXPECT_EQ(2, TicksOfARecovery());
        EXPECT_EQ(c.tick, link_.New());
        EXPECT_EQ(c.commands, NewCommandsAmong({"32", "46", "17", "16", "3"}));
        for (const std::string& line : c.between)
            Change(line);
        EXPECT_EQ(0, Tick());
        EXPECT_EQ(c.next, link_.New());
        EXPECT_EQ(Connection::kConnected, connection.GetState());
        const KSystemInfoProbe& probe = *meta_->GetSystemInfoProbe();
        EXPECT_EQ(c.probe, probe.GetSerialNumber() + " " + probe.GetProbeSoftwareVersion());
    }
}

TEST_F(ProbeConnection, ANimbarOnVrx1LosesItsConnectionWhenItsTipChanges)
{
    // A Nimbar with the BrevisQR tip is taken on VRX1; another tip there is an illegal probe.
    Connection& connection = Connected({"probe tip 11"}, Meta::kPortVrx1);
    EXPECT_EQ("OnProbeConnected(NMB-2345,type 1,markers 9,tip 11)", link_.calls.back());
    Change("probe tip 4");
    EXPECT_EQ(0, TicksFor(1100));
    EXPECT_EQ(Connection::kConnecting, connection.GetState());
    EXPECT_EQ(std::vector<std::string>({"OnProbeDisconnected()"}), link_.New());
}

TEST_F(ProbeConnection, CommandsWhileConnectingSucceedAndChangeNothing)
{
    Connection& connection = Start();
    EXPECT_EQ(0, connection.SetBeeper(1000, {{2000, 100}, {0, 100}}));
    EXPECT_EQ(0, connection.SetFeedbackLed(0, -1, 400, -1));
    EXPECT_EQ(0, connection.ActivateThreeColouredFeedbackLed(true));
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(1));
    EXPECT_EQ(0, connection.SetSettings(2, 100, 100, 7, 1));
    EXPECT_EQ(0, connection.SetAutoTipDetection(false));
    std::vector<double> temperatures = {1.0};
    EXPECT_EQ(0, connection.GetTemperatures(temperatures));
    EXPECT_EQ(std::vector<double>({1.0}), temperatures);
    EXPECT_EQ(7, connection.GetStoredSetting());
    EXPECT_EQ(std::vector<int>(), ErrorCodes());

    // The connection later makes fresh models with their defaults: nothing of the above
    // reaches the probe, which is brought to show the new models, all off, besides its
    // buttons read and the connect blink.
    Connected();
    EXPECT_EQ(0, TicksFor(500));
    Strings sent;
    for (const std::string& command : NewProbeCommands())
        if (command != "32" && command != "50" && command != "51")
            sent.push_back(command);
    EXPECT_EQ(Strings({"49", "55", "41"}), sent);
    EXPECT_EQ(1000, connection_->GetStoredSetting());
}

// While the wireless link is down, a command that changes a model is taken and carried out once
// the link answers again: what the probe then shows is what the models hold at that moment (a
// beep pattern whose time ran out meanwhile is over). One that must reach the probe at once is
// answered by the wireless kit for the probe, which takes nothing: it fails with its own code
// over 45125, and changes nothing (the stored setting is kept all the same).
TEST_F(ProbeConnection, CommandsWhileTheWirelessLinkIsDownWaitForItOrFail)
{
    Connection& connection = Connected();
    Change("probe wireless down");
    EXPECT_EQ(0, Tick());
    EXPECT_TRUE(connection.IsWirelessNotResponding());
    ASSERT_EQ(Connection::kConnected, connection.GetState());
    EXPECT_EQ(std::vector<std::string>({"OnProbeAlarm(Wireless not responding)"}), link_.New());
    NewProbeCommands();

    EXPECT_EQ(0, connection.SetBeeper(1000, {{2000, 100}, {0, 100}}));
    EXPECT_EQ(0, connection.SetFeedbackLed(0, -1, 400, -1));
    EXPECT_EQ(40013, connection.ActivateThreeColouredFeedbackLed(true));
    EXPECT_EQ(std::make_pair(45125, 40013), RootAndTop()) << testing::PrintToString(ErrorCodes());
    ResetErrors();
    EXPECT_EQ(40009, connection.SetSettings(2, 100, 100, 7, 1));
    EXPECT_EQ(std::make_pair(45125, 40009), RootAndTop()) << testing::PrintToString(ErrorCodes());
    EXPECT_EQ(7, connection.GetStoredSetting());
    EXPECT_EQ(1500, connection.GetButtons()->GetButtonPressDelay());
    std::vector<double> temperatures;
    EXPECT_EQ(0, connection.GetTemperatures(temperatures));
    EXPECT_TRUE(temperatures.empty());
    EXPECT_EQ(std::vector<std::string>({"53", "45"}), NewProbeCommands());

    // Only the buttons are read while the link is down; the tip, beeper and LEDs wait.
    EXPECT_EQ(0, TicksFor(2000));
    for (const std::string& command : NewProbeCommands())
        EXPECT_TRUE(command == "32" || command == "3") << command;

    // Back, the probe is brought to show the models, as it had not been since it was
    // connected, all in the first step (the kit's answers held the loop for nothing): the
    // acquisition LED lit, the exterior-button LED dark after its connect blink, the beeper
    // silent (the pattern is over) and the three-coloured LED off. They go in their turns in the
    // line: none has waited half a minute, so the one whose last try lies furthest back first.
    // The kit's answer to the three-coloured LED's green while the link was down was no try: all
    // were tried last at the identification, in one moment, so they go in their fixed order.
    Change("probe wireless up");
    EXPECT_EQ(0, Tick());
    EXPECT_FALSE(connection.IsWirelessNotResponding());
    EXPECT_EQ(Strings({"48", "51", "55", "41"}), NewCommandsAmong({"55", "41", "48", "51", "42", "46", "53", "45"}));
    EXPECT_EQ(0, connection.SetBeeper(1000, {{2000, 100}, {0, 100}}));
    EXPECT_EQ(0, Tick());
    // The probe plays five beeps of 100 ms at 2000 Hz itself.
    const std::vector<std::string> commands = NewProbeCommands();
    const std::vector<std::string> beep(commands.end() - 2, commands.end());
    EXPECT_EQ(std::vector<std::string>({"42 9", "46 21"}), beep);
}

TEST_F(ProbeConnection, AlarmsAreForwardedInTextOrderAndKeptUntilTheLinkTakesThem)
{
    Connection& connection = Connected();
    Change("probe status 0x88");
    link_.results["OnProbeAlarm"] = 4711;
    EXPECT_EQ(0, Tick());
    // A link that does not take the alarm fails the tick: the probe is sought again, and its
    // condition is not reset.
    EXPECT_EQ(std::vector<std::string>({"OnProbeAlarm(current too high)", "OnProbeDisconnected()", "OnError()"}),
              link_.New());
    EXPECT_EQ(Connection::kConnecting, connection.GetState());
    EXPECT_EQ(std::vector<std::string>({"32", "49", "50", "55", "41"}), NewProbeCommands());

    // Two conditions, the first raised while the probe was identified and so without its
    // serial number: both forwarded in the order of their texts, then one reset of the probe.
    link_.results.clear();
    Connected({"probe status 0x87"});
    Change("probe status 0x88");
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(std::vector<std::string>({"OnProbeAlarm(current too low)", "OnProbeAlarm(current too high)"}),
              link_.New());
    EXPECT_EQ(std::vector<std::string>({"32", "49", "50", "55", "41", "3"}), NewProbeCommands());
    EXPECT_FALSE(connection_->HasPendingProbeAlarms());
    EXPECT_EQ(
        "<Alarm>\r\n<ProbeSerialNumber>NMB-2345</ProbeSerialNumber>\r\n<Condition>current too high</Condition>\r\n"
        "</Alarm>\r\n",
        link_.alarms.back());
}

// A command of the PC that meets a silent probe is not carried out, and says so: it fails with
// its own code over 45218, and the probe side stays connected (the stored setting is kept, the
// settings after the volume stay as they were). While the probe is being recovered, a command
// that would reach the probe fails at once and sends nothing, and one that only changes a model
// is taken; the ticks carry the recovery on and, the probe staying silent, give it up.
TEST_F(ProbeConnection, ACommandThatMeetsASilentProbeFailsAndTheTicksRecoverIt)
{
    Connection& connection = Connected();
    meta_->SetProbeAnswerClock(silence_);
    Change("probe unplug");
    EXPECT_EQ(40009, connection.SetSettings(1, 100, 200, 9, 3));
    // The volume went out: the probe may have taken it, and no volume it had before is known.
    EXPECT_EQ(45218, KErrorHandler::GetInstance()->GetRootErrorCode());
    EXPECT_TRUE(KErrorHandler::GetInstance()->HasError(KProbeBeeper::kErrorEarlierVolumeUnknown));
    EXPECT_EQ(Connection::kConnected, connection.GetState());
    EXPECT_EQ(9, connection.GetStoredSetting());
    EXPECT_EQ(1500, connection.GetButtons()->GetButtonPressDelay());
    EXPECT_EQ(std::vector<std::string>({"44"}), NewProbeCommands());

    // Refused at once, while the probe is being recovered: the probe cannot have taken it.
    EXPECT_EQ(40009, connection.SetSettings(2, 100, 200, 9, 3));
    EXPECT_EQ(45218, KErrorHandler::GetInstance()->GetRootErrorCode());
    EXPECT_FALSE(KErrorHandler::GetInstance()->HasError(KProbeBeeper::kErrorEarlierVolumeUnknown));
    EXPECT_EQ(40013, connection.ActivateThreeColouredFeedbackLed(true));
    EXPECT_EQ(45218, KErrorHandler::GetInstance()->GetRootErrorCode());
    EXPECT_EQ(0, connection.SetBeeper(1000, {{2000, 100}, {0, 100}}));
    EXPECT_EQ(std::vector<std::string>(), NewProbeCommands());

    TicksOfARecovery();
    EXPECT_EQ(Connection::kConnecting, connection.GetState());
    EXPECT_EQ(std::vector<std::string>({"OnProbeDisconnected()"}), link_.New());
    const Strings recoveries = NewCommandsAmong({"46"});
    EXPECT_FALSE(recoveries.empty());
    EXPECT_EQ(Strings(recoveries.size(), "46 17"), recoveries);
    // Leaving Connected forgets it again.
    EXPECT_EQ(1000, connection.GetStoredSetting());

    // An error that is not a lost probe is the command's own.
    Connected();
    EXPECT_EQ(40009, connection_->SetSettings(3, 100, 200, 9, 3));
    EXPECT_EQ(std::vector<int>({45110, 41900, 40307, 40009}), ErrorCodes());
    ASSERT_EQ(Connection::kConnected, connection_->GetState());
    EXPECT_EQ(1500, connection_->GetButtons()->GetButtonPressDelay());
    EXPECT_EQ(40006, connection_->SetFeedbackLed(2, 1000, 400, 100));
}

TEST_F(ProbeConnection, ALinkThatCannotBeToldOfALostProbeStillLeavesConnected)
{
    Connection& connection = Connected();
    meta_->SetProbeAnswerClock(silence_);
    link_.results["OnProbeDisconnected"] = 4711;
    Change("probe unplug");
    TicksOfARecovery();
    EXPECT_EQ(std::vector<std::string>({"OnProbeDisconnected()", "OnError()"}), link_.New());
    EXPECT_EQ(Connection::kConnecting, connection.GetState());
    EXPECT_EQ(nullptr, connection.GetProbeCommunicator());
    // The next tick seeks the probe instead of running models that are gone.
    NewProbeCommands();
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(std::vector<std::string>({"1"}), NewProbeCommands());
}

}
