// The probe side through hiccups of the serial-interface daemon and a probe gone silent: the
// connection to the probe on its meta communicator, timing board and serif client, against the
// fake daemon with its board and the fake probe, stepped as the main loop steps it, all on one
// clock that the daemon moves (clocked_daemon.h), with a recording stand-in for the link. For
// each hiccup: whether a step fails (the process would end, or rebuild), what reaches the PC,
// when a press of a button made as the hiccup ends reaches it, and that no command is handed
// another command's answer (a reading that is not the probe's own would show as a button, tip
// or temperature event, or an alarm, that nothing made).

#include "clocked_daemon.h"
#include "error_tree_text.h"
#include "framework/archive/error_codes.h"
#include "peers/serif_daemon_process.h"
#include "probe/core/KSondrixMainLoop.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"
#include "probe/device/KTimingBoard.h"
#include "probe/device/serif.h"
#include "probe_steps.h"
#include "recording_corvel_side.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Meta = KProbeMetaCommunicatorTMB;
using Connection = KConnectionToProbe;

const int kAnswerMs = KProbeMetaCommunicator::kProbeAnswerMilliseconds;
// What the link hears of a press of button 1.
const std::string kPress = "OnButtonEvent(0,1)";

class ProbeHiccups : public ::testing::Test {
protected:
    // The main loop's step: one begins once more than 50 ms have passed since the last began.
    static constexpr int kStep = KSondrixMainLoop::kStepPeriodMs + 1;

    // A report to the link at the end of the step that made it.
    struct Report {
        int64_t at;
        std::string call;
    };

    void SetUp() override { KErrorHandler::DestroyAll(); }

    void TearDown() override
    {
        if (HasFailure() && daemon_) {
            const std::vector<ClockedDaemon::Line>& lines = daemon_->Lines();
            for (std::size_t i = lines.size() > 300 ? lines.size() - 300 : 0; i < lines.size(); ++i)
                std::fprintf(stderr, "daemon %lld: %s\n", static_cast<long long>(lines[i].at - kStart),
                             lines[i].text.c_str());
            for (const Report& report : reports_)
                std::fprintf(stderr, "link %lld: %s\n", static_cast<long long>(report.at - kStart), report.call.c_str());
        }
        connection_.reset();
        meta_.reset();
        daemon_.reset();
        ClockedDaemon::RemoveClientSocket();
    }

    // The daemon with the probe as the lines make it, and a meta communicator on it, not yet
    // connected to the timing board, on the daemon's clock.
    void StartDaemonAndMeta(const std::vector<std::string>& lines)
    {
        connection_.reset();
        meta_.reset();
        daemon_.reset();
        reports_.clear();
        daemon_ = std::make_unique<ClockedDaemon>(directory_.Path("serif"), lines);
        ASSERT_TRUE(daemon_->IsListening());
        meta_ = std::make_unique<Meta>(KDiagnosticModeFlag(), directory_.Path("serif"));
        meta_->SetPortCode(Meta::kPortNmb);
        meta_->SetTimingBoardClocks(*daemon_, *daemon_);
        meta_->SetProbeAnswerClock(*daemon_);
    }

    // The same, the meta communicator connected to the timing board.
    void StartMeta(const std::vector<std::string>& lines = {})
    {
        StartDaemonAndMeta(lines);
        testing::internal::CaptureStdout();
        const int connected = meta_->ConnectToProbe();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(0, connected) << ErrorTreeText();
        KErrorHandler::DestroyAll();
    }

    // The commands the probe has received: "COMMAND" or "COMMAND DATA".
    std::vector<std::string> ProbeCommands() const
    {
        std::vector<std::string> commands;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=")) {
            const std::size_t command = line.text.find('=') + 1;
            std::string entry = line.text.substr(command, line.text.find(' ', command) - command);
            const std::size_t data = line.text.find(" data=");
            if (data != std::string::npos)
                entry += " " + line.text.substr(data + 6, line.text.find(' ', data + 6) - data - 6);
            commands.push_back(entry);
        }
        return commands;
    }

    // The command sent as the probe side's steps send it: its result; the calls, and the
    // longest of them. Every call that leaves the command to the next step says only that.
    int CommandOverSteps(uint8_t command, uint8_t& answer, std::size_t& calls, int64_t& longest)
    {
        calls = 0;
        longest = 0;
        int64_t begun = daemon_->Milliseconds();
        uint8_t status = 0;
        return SendOverSteps(*meta_, 1, &command, 1, &answer, status, [&](int result) {
            ++calls;
            longest = std::max(longest, daemon_->Milliseconds() - begun);
            begun = daemon_->Milliseconds();
            if (result == KProbeMetaCommunicator::kErrorNotAnswering) {
                EXPECT_EQ(std::vector<int>({KProbeMetaCommunicator::kErrorNotAnswering}), ErrorCodes());
            }
        });
    }

    // The daemon with the probe as the lines make it and the probe side on it, stepped until
    // the probe is connected and its connect blink is over; the reports so far are set aside.
    void Start(const std::vector<std::string>& lines = {})
    {
        StartDaemonAndMeta(lines);
        connection_ = std::make_unique<Connection>(meta_.get(), *daemon_);
        connection_->SetConnectionToCorvel(&link_);
        link_.New();
        lastStep_ = daemon_->Milliseconds() - kStep;
        longest_ = 0;
        testing::internal::CaptureStdout();
        const bool stepped = StepsUntil(daemon_->Milliseconds() + 3000);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(stepped) << ErrorTreeText();
        ASSERT_EQ(Connection::kConnected, connection_->GetState());
        ASSERT_EQ(1u, reports_.size());
        EXPECT_EQ("OnProbeConnected(NMB-2345,type 0,markers 9,tip 3)", reports_.front().call);
        reports_.clear();
        longest_ = 0;
    }

    // One step at its time; false when it failed (the process would end, or build anew).
    bool Step()
    {
        const int64_t due = lastStep_ + kStep;
        if (daemon_->Milliseconds() < due)
            daemon_->Advance(static_cast<int>(due - daemon_->Milliseconds()));
        lastStep_ = daemon_->Milliseconds();
        const int result = connection_->Go();
        longest_ = std::max(longest_, daemon_->Milliseconds() - lastStep_);
        for (const std::string& call : link_.New()) {
            std::string report = call;
            // What an error says, root first.
            if (call == "OnError()") {
                const KErrorHandler* tree = KErrorHandler::GetInstance();
                report += " " + std::to_string(tree->GetRootErrorCode()) + " "
                          + std::to_string(tree->GetErrorCodeAt(tree->GetLastIndex())) + " " + tree->GetErrorTextAt(0);
            }
            reports_.push_back({daemon_->Milliseconds(), report});
        }
        return result == 0;
    }

    // Steps until the moment, or until one fails; whether none failed.
    bool StepsUntil(int64_t moment)
    {
        while (daemon_->Milliseconds() < moment)
            if (!Step())
                return false;
        return true;
    }

    // The moment the next step begins.
    int64_t NextStep() const { return std::max(lastStep_ + kStep, daemon_->Milliseconds()); }

    // The reports, as their calls.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const Report& report : reports_)
            calls.push_back(report.call);
        return calls;
    }

    // The reports other than the probe's own readings: a press, a hold and a release of button
    // 1 and its 25 degrees on each sensor (any other reading is one of another command's answer),
    // and the probe lost or found.
    std::vector<std::string> Unexpected() const
    {
        std::vector<std::string> unexpected;
        for (const Report& report : reports_) {
            const std::string& call = report.call;
            const bool reading = call.rfind("OnButtonEvent(", 0) == 0 ? call.size() == 18 && call.compare(15, 3, ",1)") == 0
                                                                      : call.rfind("OnTemperatureEvent(25,", 0) == 0;
            if (!reading)
                unexpected.push_back(call);
        }
        return unexpected;
    }

    // Presses button 1 at the moment and steps until the later one: none may fail, and the link
    // may hear nothing but the probe's own readings, the press first. How long after the
    // moment the press reached the link.
    int64_t PressedAt(int64_t moment, int64_t until)
    {
        daemon_->ApplyAt(moment, "probe press 1");
        EXPECT_TRUE(StepsUntil(until)) << ErrorTreeText();
        EXPECT_EQ(std::vector<std::string>(), Unexpected());
        const int64_t pressed = FirstReport("OnButtonEvent(");
        EXPECT_EQ(pressed, FirstReport(kPress));
        EXPECT_GE(pressed, moment);
        return pressed - moment;
    }

    // When the first report that starts so came, or -1.
    int64_t FirstReport(const std::string& prefix) const
    {
        for (const Report& report : reports_)
            if (report.call.compare(0, prefix.size(), prefix) == 0)
                return report.at;
        return -1;
    }

    std::size_t Connections() const { return daemon_->LinesStartingWith("client connected").size(); }

    // The daemon's lines that start with the prefix, as their texts.
    std::vector<std::string> DaemonLines(const std::string& prefix) const
    {
        std::vector<std::string> texts;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith(prefix))
            texts.push_back(line.text);
        return texts;
    }

    static constexpr int64_t kStart = 1000000;
    serifpeer::SocketDirectory directory_;
    std::unique_ptr<ClockedDaemon> daemon_;
    std::unique_ptr<Meta> meta_;
    std::unique_ptr<Connection> connection_;
    RecordingCorvelSide link_;
    std::vector<Report> reports_;
    int64_t lastStep_ = 0;
    int64_t longest_ = 0;
};

// A command the probe does not answer is given up within 20 answer times of its first send: no
// recovery begins that could not end within them, a look for the answer owed and a wait, two
// answer times. So a probe that stays silent, or hangs on another port, is given up after 47.5
// s, having been sent the recovery nine times, and the port configured anew after each failed
// exchange. The recovery goes on over the steps, one exchange in each: no step waits longer
// than the look and the wait, and a call outside a step meanwhile is refused at once and sends
// nothing. A failure that no waiting mends, a port the board will not configure, gives the
// command up at once.
TEST_F(ProbeHiccups, ASilentProbeIsGivenUpWithinTwentyAnswerTimes)
{
    struct Case {
        std::vector<std::string> lines;
        std::size_t recoveries;
        int64_t tookMs;
        std::vector<int> tree;
    };
    const Case cases[] = {
        {{"probe unplug"}, 9, 19 * kAnswerMs, {12347, 45601, 45206}},
        {{"probe port 2"}, 9, 19 * kAnswerMs, {12347, 45601, 45206}},
        {{"probe unplug", "board refuse 1024 3"}, 0, kAnswerMs, {32608, 12344, 12341, 45603, 45206}},
    };
    // Each wait ends within the longest pause between polls after its time.
    const int64_t pause = KTimingBoard::kLongestEmptyPollPauseMilliseconds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        StartMeta(c.lines);
        uint8_t answer = 0x55;
        std::size_t calls = 0;
        int64_t longest = 0;
        const int64_t start = daemon_->Milliseconds();
        EXPECT_EQ(45206, CommandOverSteps(32, answer, calls, longest));
        const int64_t took = daemon_->Milliseconds() - start;
        EXPECT_GE(took, c.tookMs);
        EXPECT_LE(took, c.tookMs + static_cast<int64_t>(2 * (c.recoveries + 1)) * pause);
        EXPECT_EQ(c.recoveries + 1, calls);
        EXPECT_LE(longest, 2 * kAnswerMs + 2 * pause);
        EXPECT_EQ(c.tree, ErrorCodes());
        EXPECT_EQ(0x55, answer);
        std::vector<std::string> expected(c.recoveries + 1, "46 17");
        expected.front() = "32";
        EXPECT_EQ(expected, ProbeCommands());
        std::size_t configured = 0;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("command "))
            configured += line.text.find(" opcode=1024 ") != std::string::npos ? 1 : 0;
        EXPECT_EQ(c.recoveries + 1, configured);
    }

    // While the recovery is under way, only the first call of a step carries it on.
    StartMeta({"probe unplug"});
    const uint8_t buttons = 32;
    const uint8_t led = 48;
    uint8_t answer = 0;
    uint8_t status = 0;
    meta_->BeginStep();
    EXPECT_EQ(45218, meta_->SendAndReceive(1, &buttons, 1, &answer, status));
    const int64_t refused = daemon_->Milliseconds();
    EXPECT_EQ(45218, meta_->SendAndReceive(1, &led, 0, nullptr, status));
    meta_->EndStep();
    EXPECT_EQ(45218, meta_->SendAndReceive(1, &led, 0, nullptr, status));
    EXPECT_EQ(std::vector<int>({45218}), ErrorCodes());
    EXPECT_EQ(refused, daemon_->Milliseconds());
    EXPECT_EQ(std::vector<std::string>({"32"}), ProbeCommands());
    EXPECT_TRUE(meta_->IsRecovering());
}

// A recovery the probe answers gives the command its 20 answer times anew: a probe silent for
// 41 s that then answers the recovery but leaves the command unanswered once more is recovered
// again, although the command's first send lies more than 18 answer times back, and its
// answer comes after nearly 50 s.
TEST_F(ProbeHiccups, ARecoveryTheProbeAnswersGivesTheCommandItsTimeAnew)
{
    StartMeta({"probe unplug", "probe buttons 2"});
    const int64_t start = daemon_->Milliseconds();
    daemon_->ApplyAt(start + 41000, "probe plug");
    daemon_->ApplyAt(start + 41000, "probe drop 1 32");
    uint8_t answer = 0x55;
    std::size_t calls = 0;
    int64_t longest = 0;
    EXPECT_EQ(0, CommandOverSteps(32, answer, calls, longest)) << ErrorTreeText();
    EXPECT_EQ(2, answer);
    EXPECT_GT(daemon_->Milliseconds() - start, 19 * kAnswerMs);
    std::vector<std::string> expected(10, "46 17");
    expected.front() = "32";
    expected.insert(expected.end(), {"32", "46 17", "32"});
    EXPECT_EQ(expected, ProbeCommands());
    EXPECT_FALSE(meta_->IsRecovering());
}

// A daemon that stalls for 0.3 to 3 s and then answers everything it owes, the stall beginning
// with the first, second or third message of a step (the button reading's send to the strober
// port, its poll for the board's acknowledgement, its poll for the probe's answer). The steps it
// touches ride it out: none fails, nothing reaches the PC, and the connection to the daemon
// stays the one it was. A press made as the stall ends reaches the PC within one step and one
// wait for the daemon of it.
TEST_F(ProbeHiccups, AStallOfUpToThreeSecondsIsRiddenOut)
{
    for (const int stallMs : {300, 1000, 1500, 3000}) {
        for (const int after : {1, 2, 3}) {
            SCOPED_TRACE("a stall of " + std::to_string(stallMs) + " ms from message " + std::to_string(after));
            Start();
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000));
            ASSERT_TRUE(daemon_->Apply("stall " + std::to_string(stallMs) + " after " + std::to_string(after)));
            const int64_t ends = NextStep() + stallMs;
            EXPECT_LE(PressedAt(ends, ends + 3000), kStep + SERIF_ANSWER_WAIT_MS);
            EXPECT_EQ(Connection::kConnected, connection_->GetState());
            EXPECT_EQ(1u, Connections());
            if (HasFailure())
                return;
        }
    }
}

// A daemon that answers every message 250 ms late for about 10 s, 50 ms after the client's
// wait: no call gets its own answer while it lasts, and the client connects anew each time its
// calls have gone on so for a second. No step fails and nothing reaches the PC: the command
// under way is tried again until the daemon answers in time. A press made as the spell ends
// reaches the PC within half a second, also when the last new connection comes once the daemon
// is in time again: a probe's answer owed from before is not looked for on it, as what the
// daemon had for the old connection went with it. Each connection is numbered as a new client.
TEST_F(ProbeHiccups, ADaemonLateForTenSecondsCostsTheCallsAndNotTheSession)
{
    struct Case {
        int spellMs;
        bool connectsAfterwards;   // the last new connection comes after the spell
    };
    const Case cases[] = {{9700, true}, {9850, true}, {10000, false}, {10100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("late for " + std::to_string(c.spellMs) + " ms");
        Start();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000));
        const int64_t begins = daemon_->Milliseconds();
        ASSERT_TRUE(daemon_->Apply("late 250 " + std::to_string(c.spellMs)));
        const int64_t ends = begins + c.spellMs;
        EXPECT_LE(PressedAt(ends, ends + 3000), 500);
        EXPECT_EQ(Connection::kConnected, connection_->GetState());
        EXPECT_GT(Connections(), 1u);
        EXPECT_EQ(c.connectsAfterwards, daemon_->LinesStartingWith("client connected").back().at >= ends);
        EXPECT_EQ(std::vector<std::string>(), DaemonLines("command out of turn"));
        EXPECT_FALSE(meta_->IsConnectionLost());
        if (HasFailure())
            return;
    }
}

// A return message that never comes: every later call would wait for it, so the client gives
// the stream up once its calls have gone a second without their own answer while the daemon
// answered, and connects anew. The probe's answer that the command under way is owed went with
// the old connection, whether the daemon sent it meanwhile or still held it: it is not looked
// for on the new one. No step fails and nothing reaches the PC; a press made as the message is
// lost reaches the PC once the new connection is made.
TEST_F(ProbeHiccups, OneLostReturnMessageCostsSecondsAndNotTheSession)
{
    Start();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000));
    ASSERT_TRUE(daemon_->Apply("once return lost"));
    const int64_t lost = NextStep();
    const int64_t pressed = PressedAt(lost, lost + 6000);
    EXPECT_GT(pressed, SERIF_OUT_OF_STEP_MS);
    EXPECT_LE(pressed, SERIF_OUT_OF_STEP_MS + 4 * SERIF_ANSWER_WAIT_MS);
    EXPECT_EQ(Connection::kConnected, connection_->GetState());
    EXPECT_EQ(2u, Connections());
    EXPECT_FALSE(meta_->IsConnectionLost());
}

// A probe unplugged for two minutes: the command under way is given up within 20 answer times
// (50 s), and the PC hears that the probe is lost. The recovery meanwhile holds the main loop
// for one exchange a step, the look for the last one's answer and a wait, so that the link's
// steps come round between. While it stays away each step that looks for it holds the loop as
// long; nothing else reaches the PC. Plugged in again, it is identified anew and a press
// reaches the PC.
TEST_F(ProbeHiccups, AProbeSilentForTwoMinutesIsLostAfterFiftySecondsAndFoundAgain)
{
    Start();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000));
    const int64_t unplugged = NextStep();
    daemon_->ApplyAt(unplugged, "probe unplug");
    const int64_t plugged = unplugged + 120000;
    daemon_->ApplyAt(plugged, "probe plug");
    daemon_->ApplyAt(plugged, "probe press 1");

    std::size_t steps = 0;
    while (FirstReport("OnProbeDisconnected()") < 0 && daemon_->Milliseconds() < unplugged + 60000) {
        ASSERT_TRUE(Step()) << ErrorTreeText();
        ++steps;
    }
    EXPECT_LE(longest_, 2 * kAnswerMs + kStep);
    EXPECT_EQ(10u, steps);
    EXPECT_EQ(std::vector<std::string>({"OnProbeDisconnected()"}), Unexpected());
    const int64_t lostAt = FirstReport("OnProbeDisconnected()");
    EXPECT_GT(lostAt - unplugged, (KProbeMetaCommunicator::kUnansweredAnswerTimes - 2) * kAnswerMs);
    EXPECT_LE(lostAt - unplugged, KProbeMetaCommunicator::kUnansweredAnswerTimes * kAnswerMs);

    // Each step that looks for the probe while it stays away: the look and the wait, and the
    // port configured anew.
    longest_ = 0;
    ASSERT_TRUE(StepsUntil(plugged - 3 * kAnswerMs)) << ErrorTreeText();
    EXPECT_GT(longest_, 2 * kAnswerMs);
    EXPECT_LE(longest_, 2 * kAnswerMs + kStep);
    EXPECT_EQ(std::vector<std::string>({"OnProbeDisconnected()"}), Unexpected());

    ASSERT_TRUE(StepsUntil(plugged + 20000)) << ErrorTreeText();
    const std::vector<std::string> found = {"OnProbeDisconnected()", "OnProbeConnected(NMB-2345,type 0,markers 9,tip 3)"};
    EXPECT_EQ(found, Unexpected());
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>({found[0], found[1], kPress}), std::vector<std::string>(calls.begin(), calls.begin() + 3));
    EXPECT_LE(FirstReport("OnProbeConnected(") - plugged, 2 * kAnswerMs + kStep);
    EXPECT_LE(FirstReport(kPress) - plugged, 2 * kAnswerMs + 2 * kStep);
    EXPECT_EQ(1u, Connections());
}

// What the probe side was told succeeded is what the probe shows once it answers again,
// whatever became of the first sends: a command that changes a model is sent again until the
// probe took it, one that must reach the probe at once and fails changes nothing (should the
// probe have taken it after all, the model's own is sent again, until the probe took that too),
// and a probe identified anew after a silence, another one here, is brought to show its new
// models, all off.
TEST_F(ProbeHiccups, TheProbeShowsWhatTheModelsHoldOnceItAnswersAgain)
{
    // After the steps of so many milliseconds, a probe line, or a command of the PC's with its
    // result.
    struct Action {
        std::string line;
        std::function<int(Connection&)> command;
        int result;
        int64_t stepsFirstMs = 0;
    };
    struct Case {
        const char* name;
        std::vector<Action> actions;
        std::string shows;                  // what the probe shows, but for its beeps
        std::vector<std::string> reports;   // to the link, but for the probe's own readings
    };
    const auto acquisitionOn = [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); };
    const auto activate = [](Connection& c) { return c.ActivateThreeColouredFeedbackLed(true); };
    const std::string nothing = "acquisition=off exterior=off colour=off beeper=off frequency=none volume=none";
    const auto beepThenTone = [](Connection& c) { return c.SetBeeper(-1, {{1000, 300}, {0, 300}, {2000, 100000}}); };
    const Case cases[] = {
        {"a beep sequence, the probe taking the beeper's switching off after its wait",
         {{"probe late 41", beepThenTone, 0}},
         "acquisition=off exterior=off colour=off beeper=on frequency=9 volume=none", {}},
        {"a beep sequence, the beeper's switching on for its last step left unanswered",
         {{"", beepThenTone, 0}, {"probe drop 1 40", {}, 0, 400}},
         "acquisition=off exterior=off colour=off beeper=on frequency=9 volume=none", {}},
        {"a tone, the probe taking the beeper's switching on after its wait, then a pattern it plays itself",
         {{"probe late 40", [](Connection& c) { return c.SetBeeper(5000, {{1000, 200}}); }, 0},
          {"", [](Connection& c) { return c.SetBeeper(20000, {{2000, 1000}, {0, 1000}}); }, 0, kStep}},
         "acquisition=off exterior=off colour=off beeper=off frequency=9 volume=none", {}},
        {"a blink of the acquisition LED, the probe taking its lighting after its wait",
         {{"probe late 48", [](Connection& c) { return c.SetFeedbackLed(0, 600, 300, 150); }, 0}},
         "acquisition=off exterior=off colour=off beeper=off frequency=none volume=none", {}},
        {"the acquisition LED on, answered by the wireless kit",
         {{"probe wireless down 1 48", acquisitionOn, 0}},
         "acquisition=on exterior=off colour=off beeper=off frequency=none volume=none",
         {"OnProbeAlarm(Wireless not responding)"}},
        {"orange refused, the probe taking it after its wait",
         {{"", activate, 0}, {"probe late 54", [](Connection& c) { return c.SetThreeColouredFeedbackLed(0); }, 40007}},
         "acquisition=off exterior=off colour=green beeper=off frequency=none volume=none", {}},
        {"orange refused, the probe taking it after its wait, and green sent again left unanswered",
         {{"", activate, 0},
          {"probe late 54", [](Connection& c) { return c.SetThreeColouredFeedbackLed(0); }, 40007},
          {"probe drop 1 53", {}, 0}},
         "acquisition=off exterior=off colour=green beeper=off frequency=none volume=none", {}},
        {"a volume refused, the probe taking it after its wait",
         {{"", [](Connection& c) { return c.SetSettings(1, 1500, 1000, 0, 5); }, 0},
          {"probe late 45", [](Connection& c) { return c.SetSettings(2, 1500, 1000, 0, 5); }, 40009}},
         "acquisition=off exterior=off colour=off beeper=off frequency=none volume=1", {}},
        {"a first volume refused, the probe taking it after its wait: the one before is not known",
         {{"probe late 45", [](Connection& c) { return c.SetSettings(2, 1500, 1000, 0, 5); }, 40009}},
         "acquisition=off exterior=off colour=off beeper=off frequency=none volume=2", {}},
        {"another probe after a silence",
         {{"", acquisitionOn, 0}, {"", activate, 0}, {"probe drop 1 32", {}, 0}, {"probe on 46 serial 3001", {}, 0}},
         nothing, {"OnProbeDisconnected()", "OnProbeConnected(NMB-3001,type 0,markers 9,tip 3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // The connect blink is over.
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500));
        for (const Action& action : c.actions) {
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + action.stepsFirstMs)) << ErrorTreeText();
            if (!action.line.empty()) {
                ASSERT_TRUE(daemon_->Apply(action.line));
            }
            if (action.command) {
                EXPECT_EQ(action.result, action.command(*connection_)) << ErrorTreeText();
            }
        }
        EXPECT_TRUE(StepsUntil(daemon_->Milliseconds() + 20000)) << ErrorTreeText();
        EXPECT_EQ(Connection::kConnected, connection_->GetState());
        EXPECT_EQ(c.reports, Unexpected());
        const std::string shows = daemon_->Probe().Showing().Text();
        EXPECT_EQ(c.shows, shows.substr(0, shows.find(" beep=")));
        if (HasFailure())
            return;
    }
}

// A command the probe never takes, left unanswered or answered by its wireless kit each time, is
// sent three times in a row and then given up: the link hears of it once when the PC asked for
// it (the item's own code on top of the last send's failure), and not at all for what the probe
// side sent itself when it identified the probe. Meanwhile the other models still have their
// turn, and once it is given up the steps keep the loop's pace again, so that a press reaches
// the link within two steps. The PC's next command for the item sends it again, within the same
// bound.
TEST_F(ProbeHiccups, ACommandTheProbeNeverTakesIsGivenUpAndCostsOnlyItself)
{
    using Command = std::function<int(Connection&)>;
    struct Case {
        const char* name;
        std::vector<std::string> lines;   // the probe from its identification on
        std::vector<Command> commands;    // the PC's, a step apart, after the connect blink
        std::vector<std::string> mute;    // then the probe lines that make it never take one
        Command command;                  // and the PC's command that meets it, if any
        std::string never;                // the command it never takes
        int sends;                        // how often that goes out before it is given up
        int givenUp;                      // the code the link hears, or 0
        Command renew;                    // the PC's next command for the item
        std::string shows;                // what the probe shows in the end, but for its beeps
        Command alongside;                // another of the PC's, with the command, if any
    };
    const Command acquisitionOn = [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); };
    const Command exteriorOn = [](Connection& c) { return c.SetFeedbackLed(1, -1, 400, -1); };
    const Command activate = [](Connection& c) { return c.ActivateThreeColouredFeedbackLed(true); };
    const Command red = [](Connection& c) { return c.SetThreeColouredFeedbackLed(1); };
    const Command tone = [](Connection& c) { return c.SetBeeper(-1, {{1000, 200}, {2000, 200}}); };
    const std::string nothing = "acquisition=off exterior=off colour=off beeper=off frequency=none volume=none";
    const Case cases[] = {
        {"the three-coloured LED's off at identification", {"probe mute 55"}, {acquisitionOn}, {}, {}, "55", 3, 0,
         [](Connection& c) { return c.ActivateThreeColouredFeedbackLed(true) + c.ActivateThreeColouredFeedbackLed(false) - 40013; },
         "acquisition=on exterior=off colour=green beeper=off frequency=none volume=none", {}},
        {"the beeper's off at identification", {"probe mute 41"}, {acquisitionOn}, {}, {}, "41", 3, 0,
         [](Connection& c) { return c.SetBeeper(400, {{1000, 200}}); },
         "acquisition=on exterior=off colour=off beeper=on frequency=20 volume=none", {}},
        {"the acquisition LED's off at identification", {"probe mute 49"}, {exteriorOn}, {}, {}, "49", 3, 0,
         [](Connection& c) { return c.SetFeedbackLed(0, 600, 300, 150); },
         "acquisition=on exterior=on colour=off beeper=off frequency=none volume=none", {}},
        {"green after a red, the acquisition LED switched on with it", {}, {activate}, {"probe mute 53"}, red, "53", 3,
         40313, red, "acquisition=on exterior=off colour=red beeper=off frequency=none volume=none", acquisitionOn},
        {"green after a red, answered by the wireless kit", {}, {activate}, {"probe wireless down 1000000 53"}, red, "53",
         3, 40313, red, "acquisition=off exterior=off colour=red beeper=off frequency=none volume=none", {}},
        {"a tone's switching on", {}, {}, {"probe mute 40"}, tone, "40", 3, 40314, tone,
         "acquisition=off exterior=off colour=off beeper=off frequency=20 volume=none", {}},
        {"the acquisition LED's switching on, answered by the wireless kit", {}, {}, {"probe wireless down 1000000 48"},
         acquisitionOn, "48", 3, 40311, acquisitionOn, nothing, {}},
        // The volume refused at once is the first send, the earlier volume set back the others.
        {"the volume set back after a refused one",
         {}, {[](Connection& c) { return c.SetSettings(1, 1500, 1000, 0, 5); }}, {"probe mute 44", "probe mute 45"},
         [](Connection& c) { return c.SetSettings(2, 1500, 1000, 0, 5) - 40009; }, "44", 2, 40315,
         [](Connection& c) { return c.SetSettings(1, 1500, 1000, 0, 5) - 40009; },
         "acquisition=off exterior=off colour=off beeper=off frequency=none volume=1", {}},
    };
    const auto sent = [&](const std::string& command) {
        const std::vector<std::string> all = ProbeCommands();
        return std::count(all.begin(), all.end(), command);
    };
    // The top code of every error the link heard.
    const auto errors = [&] {
        std::vector<int> tops;
        for (const std::string& call : Calls())
            if (call.rfind("OnError() ", 0) == 0)
                tops.push_back(std::stoi(call.substr(call.find(' ', 10) + 1)));
        return tops;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.lines);
        // The connect blink is over.
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500));
        for (const Command& command : c.commands) {
            EXPECT_EQ(0, command(*connection_)) << ErrorTreeText();
            ASSERT_TRUE(Step()) << ErrorTreeText();
        }
        // What went out of that command before the probe stopped taking it, if it ever took it.
        const auto before = c.mute.empty() ? 0 : sent(c.never);
        for (const std::string& line : c.mute)
            ASSERT_TRUE(daemon_->Apply(line));
        // A command that must reach the probe at once and fails, as the volume does, has made
        // the first of the three sends.
        if (c.command) {
            EXPECT_EQ(0, c.command(*connection_)) << ErrorTreeText();
        }
        const int64_t begun = daemon_->Milliseconds();
        if (c.alongside) {
            // Once the probe did not take it the first time.
            while (sent(c.never) == before && daemon_->Milliseconds() < begun + 10000)
                ASSERT_TRUE(Step()) << ErrorTreeText();
            EXPECT_EQ(0, c.alongside(*connection_)) << ErrorTreeText();
        }
        ASSERT_TRUE(StepsUntil(begun + 25000)) << ErrorTreeText();
        if (c.alongside) {
            // The other model had its turn while the first was failing, not once it was given up.
            const std::vector<std::string> all = ProbeCommands();
            const auto other = std::find(all.begin(), all.end(), "48");
            EXPECT_LE(std::count(all.begin(), other, c.never), before + 1);
        }
        EXPECT_EQ(before + c.sends, sent(c.never));
        EXPECT_EQ(c.givenUp == 0 ? std::vector<int>() : std::vector<int>({c.givenUp}), errors());

        // The steps keep their pace, and a press is reported at the step that reads it.
        longest_ = 0;
        const int64_t press = begun + 30000;
        daemon_->ApplyAt(press, "probe press 1");
        ASSERT_TRUE(StepsUntil(press + 1000)) << ErrorTreeText();
        EXPECT_LE(longest_, kStep);
        const auto pressed = std::find_if(reports_.begin(), reports_.end(), [](const Report& r) { return r.call == kPress; });
        ASSERT_NE(pressed, reports_.end());
        EXPECT_LE(pressed->at - press, 2 * kStep);
        EXPECT_EQ(before + c.sends, sent(c.never));
        EXPECT_EQ(Connection::kConnected, connection_->GetState());

        if (c.renew) {
            EXPECT_EQ(0, c.renew(*connection_)) << ErrorTreeText();
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 25000)) << ErrorTreeText();
            const auto renewed = sent(c.never);
            EXPECT_GT(renewed, before + c.sends);
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 10000)) << ErrorTreeText();
            EXPECT_EQ(renewed, sent(c.never));
        }
        const std::string shows = daemon_->Probe().Showing().Text();
        EXPECT_EQ(c.shows, shows.substr(0, shows.find(" beep=")));
        if (HasFailure())
            return;
    }
}

}
