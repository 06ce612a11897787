// The probe side through hiccups of the serial-interface daemon and a probe gone silent: the
// connection to the probe on its meta communicator, timing board and serif client, against the
// fake daemon with its board and the fake probe, stepped as the main loop steps it, all on one
// clock that the daemon moves (clocked_daemon.h), with a recording stand-in for the link. For
// each hiccup: whether a step fails (the process would end, or rebuild), what reaches the PC,
// when a press of a button made as the hiccup ends reaches it, and that no command is handed
// another command's answer (a reading that is not the probe's own would show as a button, tip
// or temperature event, or an alarm, that nothing made).

#include "error/KErrorMap.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "error_tree_text.h"
#include "probe/held_steps.h"
#include "framework/archive/error_codes.h"
#include "peers/serif_daemon_process.h"
#include "probe/core/KSondrixMainLoop.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KConnectionToProbeStateConnected.h"
#include "probe/device/KProbeSendBound.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"
#include "probe/device/KProbeTemperatures.h"
#include "probe/device/KProbeTip.h"
#include "probe/device/KTimingBoard.h"
#include "probe/device/serif.h"
#include "probe_steps.h"
#include "probe_side_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Meta = KProbeMetaCommunicatorTMB;
using Connection = KConnectionToProbe;

const int kAnswerMs = KProbeMetaCommunicator::kProbeAnswerMilliseconds;
// An item's own wait after failures, as docs/probe.md states it: after three failures in a row
// the item waits 30 s after the third, 55 s after each later one. The bound over all items
// (KProbeLoopBound): at most five held exchanges in any 90 s; while the window holds two or more,
// of two items, or of the item's own while it fails or is past its own budget, an item tries at
// most once in 9 s for each (the tip's reads once in 4 s).
const int kFailuresBeforeWait = 3;
const int64_t kFirstWaitMs = 30000;
const int64_t kWaitMs = 55000;
const int64_t kPaceMs = KProbeLoopBound::kPaceMs;

class ProbeHiccups : public ProbeSideSteps {};

// A command the probe does not answer is given up within 20 answer times of its first send: no
// step of the recovery begins that could not end within them, a look for the answer owed and a
// wait, two answer times. So a probe that stays silent, or hangs on another port, is given up
// after 47.5 s, having been sent the recovery nine times, and the port configured anew after
// each failed exchange; so is one that answers every recovery and never the command, which
// goes out again after each. The recovery goes on over the steps, one exchange in each: no step
// waits longer than the look and the wait, and a call outside a step meanwhile is refused at
// once and sends nothing. A failure that no waiting mends, a port the board will not configure,
// gives the command up at once.
TEST_F(ProbeHiccups, AProbeThatAnswersNoCommandIsGivenUpWithinTwentyAnswerTimes)
{
    struct Case {
        std::vector<std::string> lines;
        std::size_t recoveries;
        bool answersRecoveries;
        int64_t tookMs;
        std::vector<int> tree;
    };
    const Case cases[] = {
        {{"probe unplug"}, 9, false, 19 * kAnswerMs, {12347, 45601, 45206}},
        {{"probe port 2"}, 9, false, 19 * kAnswerMs, {12347, 45601, 45206}},
        {{"probe mute 32"}, 9, true, 19 * kAnswerMs, {12347, 45601, 45206}},
        {{"probe unplug", "board refuse 1024 3"}, 0, false, kAnswerMs, {32608, 12344, 12341, 45603, 45206}},
    };
    // Each wait ends within the longest pause between polls after its time; an answered
    // recovery costs its polls for the board's acknowledgement and for the answer.
    const int64_t pause = KTimingBoard::kLongestEmptyPollPauseMilliseconds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        const int64_t slack = 2 * pause + (c.answersRecoveries ? 5 * pause : 0);
        StartMeta(c.lines);
        uint8_t answer = 0x55;
        std::size_t calls = 0;
        int64_t longest = 0;
        const int64_t start = daemon_->Milliseconds();
        EXPECT_EQ(45206, CommandOverSteps(32, answer, calls, longest));
        const int64_t took = daemon_->Milliseconds() - start;
        EXPECT_GE(took, c.tookMs);
        EXPECT_LE(took, c.tookMs + static_cast<int64_t>(c.recoveries + 1) * slack);
        EXPECT_EQ(c.recoveries + 1, calls);
        EXPECT_LE(longest, 2 * kAnswerMs + slack);
        EXPECT_EQ(c.tree, ErrorCodes());
        EXPECT_EQ(0x55, answer);
        std::vector<std::string> expected = {"32"};
        for (std::size_t k = 0; k < c.recoveries; ++k) {
            expected.push_back("46 17");
            if (c.answersRecoveries)
                expected.push_back("32");
        }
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

// The recovery's 20 answer times run from the send that began it, whatever the probe answered
// since: a recovery the probe answers does not give the command its time anew. A probe silent
// from the command's first send that answers the recovery 36 s in and leaves the command
// unanswered once more is recovered, the command answered 45 s in; one that does so 41 s in is
// given up, as its next step could not end within the 50 s. One that answers the command at
// once 41 s in is recovered.
TEST_F(ProbeHiccups, ARecoveryEndsWithinTwentyAnswerTimesOfTheSendThatBeganIt)
{
    struct Case {
        int64_t answersFromMs;   // the probe answers again so long after the first send
        bool dropsOnceMore;      // the command once more after the first answered recovery
        int result;
        std::vector<std::string> commands;
    };
    const std::vector<std::string> silent(8, "46 17");
    const auto commands = [&silent](std::vector<std::string> after) {
        std::vector<std::string> all = {"32"};
        all.insert(all.end(), silent.begin(), silent.end());
        all.insert(all.end(), after.begin(), after.end());
        return all;
    };
    const Case cases[] = {
        {36000, true, 0, commands({"32", "46 17", "32"})},
        {41000, true, 45206, commands({"46 17", "32"})},
        {41000, false, 0, commands({"46 17", "32"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.answersFromMs) + (c.dropsOnceMore ? " ms, dropping the command once more" : " ms"));
        StartMeta({"probe unplug", "probe buttons 2"});
        const int64_t start = daemon_->Milliseconds();
        daemon_->ApplyAt(start + c.answersFromMs, "probe plug");
        if (c.dropsOnceMore)
            daemon_->ApplyAt(start + c.answersFromMs, "probe drop 1 32");
        uint8_t answer = 0x55;
        std::size_t calls = 0;
        int64_t longest = 0;
        EXPECT_EQ(c.result, CommandOverSteps(32, answer, calls, longest)) << ErrorTreeText();
        EXPECT_EQ(c.result == 0 ? 2 : 0x55, answer);
        EXPECT_GT(daemon_->Milliseconds() - start, 17 * kAnswerMs);
        EXPECT_LE(daemon_->Milliseconds() - start, KProbeMetaCommunicator::kUnansweredAnswerTimes * kAnswerMs);
        EXPECT_EQ(c.commands, ProbeCommands());
        EXPECT_FALSE(meta_->IsRecovering());
    }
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

// A probe that answers the recovery's beeps is given up only when the recovery cannot end
// within 20 answer times (50 s) of the send that began it, however many beeps it answered. The
// button read, every step's first command, left unanswered once and then after each of two,
// three or eight answered beeps is recovered: the PC hears nothing, and a press after it
// reaches the PC at once. Left so after nine, the next step would begin more than 18 answer
// times in: the PC hears probeDisconnected 47.5 s after the first read went unanswered, and the
// probe anew, as it does from a probe that answers the beeps and no command at all (never
// found again).
TEST_F(ProbeHiccups, AProbeAnsweringTheRecoveryIsGivenUpOnlyWhenItCannotEndInTime)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;      // from the step whose button read begins the recovery
        std::vector<std::string> reports;    // what the PC hears, but for the probe's own readings
    };
    std::vector<std::string> onlyRecoveries;
    for (int command = 0; command < 256; ++command)
        if (command != 46)
            onlyRecoveries.push_back("probe mute " + std::to_string(command));
    const std::string lost = "OnProbeDisconnected()";
    const std::string found = "OnProbeConnected(NMB-2345,type 0,markers 9,tip 3)";
    const Case cases[] = {
        {"the read dropped three times", {"probe drop 3 32"}, {}},
        {"the read dropped four times", {"probe drop 4 32"}, {}},
        {"the read dropped nine times", {"probe drop 9 32"}, {}},
        {"the read dropped ten times", {"probe drop 10 32"}, {lost, found}},
        {"no command answered", onlyRecoveries, {lost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000));
        const int64_t from = NextStep();
        for (const std::string& line : c.lines)
            daemon_->ApplyAt(from, line);
        ASSERT_TRUE(StepsUntil(from + KProbeMetaCommunicator::kUnansweredAnswerTimes * kAnswerMs + kStep))
            << ErrorTreeText();
        EXPECT_EQ(c.reports, Unexpected());
        if (c.reports.empty()) {
            EXPECT_EQ(Connection::kConnected, connection_->GetState());
            EXPECT_FALSE(meta_->IsRecovering());
            EXPECT_LE(PressedAt(NextStep(), NextStep() + 1000), 2 * kStep);
        } else {
            const int64_t lostAt = FirstReport(lost);
            EXPECT_GT(lostAt - from, (KProbeMetaCommunicator::kUnansweredAnswerTimes - 2) * kAnswerMs);
            EXPECT_LE(lostAt - from, KProbeMetaCommunicator::kUnansweredAnswerTimes * kAnswerMs);
            std::printf("%s: the PC heard probeDisconnected %lld ms after the first read left unanswered\n", c.name,
                        static_cast<long long>(lostAt - from));
        }
        if (HasFailure())
            return;
    }
}

// A probe that answers the recovery's beeps and drops commands at random, one send in five or
// in ten (never three in a row), the button read, every step's first command, among them: each
// recovery, from the send left unanswered to the next command answered, ends within a few
// steps, far within its 50 s, and the probe is never given up.
TEST_F(ProbeHiccups, RandomDropsNeverGiveUpAProbeThatAnswersTheRecovery)
{
    const char* const commands = " 32 34 26 27 28 29 40 41 42 43 44 45 48 49 50 51 52 53 54 55";
    for (const int oneIn : {5, 10}) {
        for (const int seed : {1, 2, 3}) {
            const std::string line = "probe hiccups " + std::to_string(oneIn) + " " + std::to_string(seed) + commands;
            SCOPED_TRACE(line);
            Start();
            ASSERT_TRUE(daemon_->Apply(line));
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 180000)) << ErrorTreeText();
            EXPECT_EQ(Connection::kConnected, connection_->GetState());
            const std::vector<std::string> calls = Calls();
            EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "OnProbeDisconnected()"));
            int64_t longest = 0;
            int64_t begun = -1;
            for (const ClockedDaemon::Line& sent : daemon_->LinesStartingWith("probe command=")) {
                if (sent.text.find(" silent") != std::string::npos) {
                    begun = begun < 0 ? sent.at : begun;
                } else if (begun >= 0 && sent.text.compare(0, 17, "probe command=46 ") != 0) {
                    longest = std::max(longest, sent.at - begun);
                    begun = -1;
                }
            }
            EXPECT_LE(longest, 3 * 2 * kAnswerMs);
            std::printf("%s: the longest recovery %lld ms\n", line.c_str(), static_cast<long long>(longest));
            if (HasFailure())
                return;
        }
    }
}

// What the probe side was told succeeded is what the probe shows once it answers again,
// whatever became of the first sends: a command that changes a model is sent again until the
// probe took it, one that must reach the probe at once and fails changes nothing (should the
// probe have taken it after all, the model's own is sent again, until the probe took that too,
// at the item's next try: 18 s after the second where its two sends held the loop), and a probe
// identified anew after a silence, another one here, is brought to show its new models, all off.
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
        // Over before its lighting was seen taken: the PC hears that it may not have been shown.
        {"a blink of the acquisition LED, the probe taking its lighting after its wait",
         {{"probe late 48", [](Connection& c) { return c.SetFeedbackLed(0, 600, 300, 150); }, 0}},
         "acquisition=off exterior=off colour=off beeper=off frequency=none volume=none",
         {"OnError() 45218 40311 " + KErrorMap::GetInstance()->GetText(KProbeMetaCommunicator::kErrorNotAnswering)}},
        {"the acquisition LED on, answered by the wireless kit",
         {{"probe wireless down 1 48", acquisitionOn, 0}},
         "acquisition=on exterior=off colour=off beeper=off frequency=none volume=none",
         {"OnProbeAlarm(Wireless not responding)"}},
        {"orange refused, the probe taking it after its wait",
         {{"", activate, 0}, {"probe late 54", [](Connection& c) { return c.SetThreeColouredFeedbackLed(0); }, 40007}},
         "acquisition=off exterior=off colour=green beeper=off frequency=none volume=none", {}},
        // The probe shows orange, and the green the PC asked waits for the LED's next try.
        {"orange refused, the probe taking it after its wait, and green sent again left unanswered",
         {{"", activate, 0},
          {"probe late 54", [](Connection& c) { return c.SetThreeColouredFeedbackLed(0); }, 40007},
          {"probe drop 1 53", {}, 0}},
         "acquisition=off exterior=off colour=green beeper=off frequency=none volume=none",
         {"OnError() 45218 40313 " + KErrorMap::GetInstance()->GetText(KProbeMetaCommunicator::kErrorNotAnswering)}},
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
        EXPECT_TRUE(StepsUntil(daemon_->Milliseconds() + 2 * kPaceMs + 5000)) << ErrorTreeText();
        EXPECT_EQ(Connection::kConnected, connection_->GetState());
        EXPECT_EQ(c.reports, Unexpected());
        const std::string shows = daemon_->Probe().Showing().Text();
        EXPECT_EQ(c.shows, shows.substr(0, shows.find(" beep=")));
        if (HasFailure())
            return;
    }
}


// An item the probe never takes (a command it leaves unanswered, or a reading), sent by the PC and
// renewed every few seconds, or by the probe side itself: two sends in a row, the third paced
// (18 s after the second, the window holding two of the item's own exchanges, both failed; the
// tip's reading 8 s after, its reads paced 4 s a held exchange from the last), then the item's own next
// try 30 s after the third failure and one 55 s after each later one (an answer time after each
// send), whether or not the probe took the item before. So the loop is held for two exchanges
// in the fault's first 20 s (the tip's three), an item alone never holds more than four of the
// five that any 90 s may hold, and after the first minute it holds one exchange and a part of the
// next in any minute, and clicks between the held steps reach the link. Every command of the
// PC's for the item hears once that it is not carried out (the item's code, or its own failure
// where it had to reach the probe at once), also a volume that waits and is sent again, and once
// the probe takes the item again it shows what was last asked, at the item's next try.
TEST_F(ProbeHiccups, AnItemTheProbeNeverTakesWaitsBetweenItsTriesAndCostsABoundedShare)
{
    using Command = std::function<int(Connection&)>;
    struct Case {
        const char* name;
        std::vector<std::string> lines;   // the probe from its identification on
        std::string never;                // the command it does not take from the run's start
        Command before;                   // the PC's, taken before the fault
        Command command;                  // the PC's, renewed; none: the probe side's own
        int64_t renewMs;
        int code;                         // the item's code the PC hears
        std::string shows;                // what the probe shows of it once it takes it again
    };
    const Command volume = [](Connection& c) { return c.SetSettings(1, 1500, 1000, 0, 5); };
    const Case cases[] = {
        {"the acquisition LED's switching on", {}, "48", {}, [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); },
         3000, 40311, "acquisition=on"},
        {"green at the activation", {}, "53", {}, [](Connection& c) { return c.ActivateThreeColouredFeedbackLed(true); },
         3000, 40313, "colour=green"},
        {"an endless tone's switching on", {}, "40", {},
         [](Connection& c) { return c.SetBeeper(-1, {{1000, 200}, {2000, 200}}); }, 3000, 40314, "beeper=on"},
        {"a volume every 2 s", {}, "44", {}, volume, 2000, 40315, "volume=1"},
        {"a volume every 5 s", {}, "44", {}, volume, 5000, 40315, "volume=1"},
        {"a volume every 2 s after another was taken", {}, "44", [](Connection& c) { return c.SetSettings(2, 1500, 1000, 0, 5); },
         volume, 2000, 40315, "volume=1"},
        {"the three-coloured LED's off at the identification", {"probe mute 55"}, "55", {}, {}, 0, 0, "colour=off"},
        {"the tip's reading", {}, "34", {}, {}, 0, 0, ""},
        {"the first temperature sensor's reading", {}, "26", {}, {}, 0, 0, ""},
    };
    const int64_t kRunMs = 180000;
    const int64_t exchange = 2 * kAnswerMs + 2 * kStep;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.lines);
        if (c.before) {
            EXPECT_EQ(0, c.before(*connection_)) << ErrorTreeText();
        }
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
        if (c.lines.empty()) {
            ASSERT_TRUE(daemon_->Apply("probe mute " + c.never));
        }
        reports_.clear();
        const int64_t begun = daemon_->Milliseconds();
        const std::vector<int64_t> clicks = Clicks(begun + 1000, static_cast<int>(kRunMs / 7000));
        // The command before, which the probe carried out and goes on showing, hears nothing: the
        // volume set back after each refused one only makes sure.
        int commands = 0;
        int failed = 0;
        for (int64_t next = begun; daemon_->Milliseconds() < begun + kRunMs;) {
            // What the PC sent while a step held the loop is read together after it.
            for (; c.command && next <= daemon_->Milliseconds(); next += c.renewMs) {
                ++commands;
                failed += c.command(*connection_) != 0;
            }
            ASSERT_TRUE(Step()) << ErrorTreeText();
        }

        // The sends from the first the probe did not take.
        std::vector<int64_t> sends;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=" + c.never + " "))
            if (!sends.empty() || line.text.find(" silent") != std::string::npos)
                sends.push_back(line.at);
        ASSERT_GE(sends.size(), 5u);
        const int64_t first = sends[0];

        // Two in a row, a held step and the recovery's look apart (the temperatures are read
        // every 6 s), the third paced from the second (the tip's reads as the others, 4 s a held
        // exchange), then the item's own waits.
        const bool tip = c.never == "34";
        const int64_t paceMs = tip ? KProbeLoopBound::kTipPaceMs : kPaceMs;
        EXPECT_LE(sends[1] - first, 6500);
        EXPECT_GE(sends[2] - sends[1], 2 * paceMs);
        EXPECT_LE(sends[2] - sends[1], 2 * paceMs + 2 * kStep);
        EXPECT_GE(sends[3] - sends[2], kFirstWaitMs + kAnswerMs);
        EXPECT_LE(sends[3] - sends[2], kFirstWaitMs + kAnswerMs + 2 * kStep);
        for (std::size_t k = 4; k < sends.size(); ++k) {
            EXPECT_GE(sends[k] - sends[k - 1], kWaitMs + kAnswerMs) << k;
            EXPECT_LE(sends[k] - sends[k - 1], kWaitMs + kAnswerMs + 2 * kStep) << k;
        }
        EXPECT_LE(HeldWithin(first, first + 20000), (tip ? 3 : 2) * exchange);
        EXPECT_LE(MostHeldInTheBoundsWindow(first, begun + kRunMs), kFailuresBeforeWait + 1);
        // Tries 57.5 s apart at the nearest: a minute holds one exchange and an answer time of
        // the next.
        EXPECT_LE(MostHeldInAMinute(first + 60000, begun + kRunMs), exchange + kAnswerMs + kStep);
        std::vector<int64_t> later;
        std::copy_if(clicks.begin(), clicks.end(), std::back_inserter(later), [&](int64_t at) { return at >= first + 20000; });
        EXPECT_GE(3 * ClicksReported(later), 2 * static_cast<int>(later.size()));
        // Each of the PC's commands heard once that it is not carried out.
        const std::vector<int> tops = ErrorTops();
        EXPECT_EQ(commands, failed + static_cast<int>(std::count(tops.begin(), tops.end(), c.code)));
        EXPECT_EQ(tops.size(), c.code == 0 ? 0u : static_cast<std::size_t>(std::count(tops.begin(), tops.end(), c.code)));

        // Taken again at the next try.
        ASSERT_TRUE(daemon_->Apply("probe unmute " + c.never));
        const int64_t unmuted = daemon_->Milliseconds();
        ASSERT_TRUE(StepsUntil(unmuted + 61000)) << ErrorTreeText();
        const std::vector<std::string> lines = DaemonLines("probe command=" + c.never + " ");
        EXPECT_EQ(std::string::npos, lines.back().find(" silent")) << lines.back();
        EXPECT_NE(std::string::npos, daemon_->Probe().Showing().Text().find(c.shows));
        if (HasFailure())
            return;
    }
}


// A short fault ends as the probe takes commands again, whatever it left behind (a tone's end, a
// blink's or a LED's off, the fall-back to green): the probe leaves three, four or six sends of
// the item untaken (unanswered, or answered by the wireless kit) and then takes everything, and
// ends showing what was last asked at the item's own next try, which neither its pace nor the
// bound over all items puts off: 30 s after the third failure, 55 s after a later one (an answer
// time after the send), so a beeper left sounding by three untaken offs is silent within 35 s of
// the third. The PC hears once that its command is not carried out when the item comes to wait. A
// spell of the kit's answers of a second or less holds nothing and is ridden out: the item is
// shown within two seconds, and the PC hears nothing of it but the kit's alarm. A send the probe
// takes and answers after its wait (with its next answer) is taken all the same: the late answer
// tells so, nothing is sent again, and the PC hears nothing.
TEST_F(ProbeHiccups, AShortFaultEndsWithTheProbeShowingWhatWasLastAsked)
{
    using Command = std::function<int(Connection&)>;
    struct Item {
        const char* name;
        Command before;        // the PC's, carried out before the fault
        Command command;       // the PC's, as the fault begins
        std::string untaken;   // the command the fault leaves untaken
        std::string shows;     // what the probe shows of it in the end
        int code;              // what the PC hears when the item comes to wait
    };
    const Item items[] = {
        {"a tone's end", {}, [](Connection& c) { return c.SetBeeper(600, {{1000, 600}}); }, "41", "beeper=off frequency=20",
         40314},
        {"a blink's end", {}, [](Connection& c) { return c.SetFeedbackLed(0, 1000, 300, 150); }, "49", "acquisition=off",
         40311},
        {"the acquisition LED switched off", [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); },
         [](Connection& c) { return c.SetFeedbackLed(0, 0, 400, 150); }, "49", "acquisition=off", 40311},
        {"the fall-back to green", [](Connection& c) { return c.ActivateThreeColouredFeedbackLed(true); },
         [](Connection& c) { return c.SetThreeColouredFeedbackLed(1); }, "53", "colour=green", 40313},
    };
    enum Kind { kUnanswered, kLate, kKit };
    const char* const kinds[] = {"unanswered", "answered late", "answered by the wireless kit"};
    int64_t afterThird = 0;
    int64_t afterLater = 0;
    for (const Item& item : items) {
        for (const Kind kind : {kUnanswered, kLate, kKit}) {
            for (const int untaken : {3, 4, 6}) {
                SCOPED_TRACE(std::string(item.name) + ", " + kinds[kind] + " " + std::to_string(untaken) + " times");
                Start();
                ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
                if (item.before) {
                    EXPECT_EQ(0, item.before(*connection_)) << ErrorTreeText();
                    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000)) << ErrorTreeText();
                }
                const std::size_t already = DaemonLines("probe command=" + item.untaken + " ").size();
                if (kind == kUnanswered) {
                    ASSERT_TRUE(daemon_->Apply("probe drop " + std::to_string(untaken) + " " + item.untaken));
                } else if (kind == kKit) {
                    ASSERT_TRUE(daemon_->Apply("probe wireless down " + std::to_string(untaken) + " " + item.untaken));
                } else {
                    for (int k = 0; k < untaken; ++k)
                        ASSERT_TRUE(daemon_->Apply("probe late " + item.untaken));
                }
                reports_.clear();
                EXPECT_EQ(0, item.command(*connection_)) << ErrorTreeText();
                const int64_t begun = daemon_->Milliseconds();
                if (kind == kLate) {
                    ASSERT_TRUE(StepsUntil(begun + 10000)) << ErrorTreeText();
                    EXPECT_EQ(already + 1, DaemonLines("probe command=" + item.untaken + " ").size());
                    EXPECT_NE(std::string::npos, daemon_->Probe().Showing().Text().find(item.shows))
                        << daemon_->Probe().Showing().Text();
                    EXPECT_EQ(std::vector<int>(), ErrorTops());
                    if (HasFailure())
                        return;
                    continue;
                }
                while (DaemonLines("probe command=" + item.untaken + " ").size() < already + untaken
                       && daemon_->Milliseconds() < begun + 600000)
                    ASSERT_TRUE(Step()) << ErrorTreeText();
                const std::vector<ClockedDaemon::Line> sends = daemon_->LinesStartingWith("probe command=" + item.untaken + " ");
                ASSERT_EQ(already + untaken, sends.size());
                const int64_t last = sends.back().at;
                const int64_t wait = untaken == kFailuresBeforeWait ? kFirstWaitMs : kWaitMs;
                ASSERT_TRUE(StepsUntil(last + (kind == kKit ? 2000 : wait + kAnswerMs + 3 * kStep + 1000))) << ErrorTreeText();
                const std::vector<ClockedDaemon::Line> lines = daemon_->LinesStartingWith("probe command=" + item.untaken + " ");
                ASSERT_GT(lines.size(), already + untaken);
                const ClockedDaemon::Line& next = lines[already + untaken];
                EXPECT_EQ(std::string::npos, next.text.find(" silent")) << next.text;
                EXPECT_EQ(std::string::npos, next.text.find(" status=224")) << next.text;
                if (kind != kKit) {
                    EXPECT_GE(next.at - last, wait + kAnswerMs);
                    EXPECT_LE(next.at - last, wait + kAnswerMs + 3 * kStep);
                    int64_t& longest = untaken == kFailuresBeforeWait ? afterThird : afterLater;
                    longest = std::max(longest, next.at - last);
                }
                EXPECT_NE(std::string::npos, daemon_->Probe().Showing().Text().find(item.shows))
                    << daemon_->Probe().Showing().Text();
                EXPECT_EQ(kind == kKit ? std::vector<int>() : std::vector<int>({item.code}), ErrorTops());
                if (HasFailure())
                    return;
            }
        }
    }
    std::printf("tried again at the latest %lld ms after the third untaken send, %lld ms after a later one\n",
                static_cast<long long>(afterThird), static_cast<long long>(afterLater));
}

// Every failure holds the loop, whatever becomes of its command, and stays in the bound's window
// for 90 s. A failure within the item's own budget (one every 100 s or every minute, the probe
// taking the item between) costs only itself: the item is sent again at the next step, never
// waits, and the PC hears of none (a colour request that meets one fails at once, as it must
// reach the probe), although one a minute finds the last one in the window. Failures every ten
// seconds go past the budget at the third: the item is paced (27 s), the PC hears at most once of
// each command, and the loop holds no more than four exchanges in the 50 s.
TEST_F(ProbeHiccups, RareFailuresCostOnlyThemselvesAndFrequentOnesArePaced)
{
    using Command = std::function<int(Connection&)>;
    struct Case {
        const char* name;
        Command start;                   // the PC's, once
        Command again;                   // the PC's, every two seconds
        std::string dropped;             // the command whose next send goes unanswered
        std::vector<std::string> item;   // the item's commands
    };
    const Case cases[] = {
        {"a blinking LED", [](Connection& c) { return c.SetFeedbackLed(0, -1, 300, 150); }, {}, "48", {"48", "49"}},
        {"a colour requested again and again", [](Connection& c) { return c.ActivateThreeColouredFeedbackLed(true); },
         [](Connection& c) { return c.SetThreeColouredFeedbackLed(1); }, "52", {"52", "53"}},
        {"an endless sequence of two tones", [](Connection& c) { return c.SetBeeper(-1, {{1000, 200}, {2000, 200}}); }, {},
         "42", {"42", "40"}},
    };
    const struct {
        int64_t everyMs;
        int failures;
    } spacings[] = {{100000, 3}, {60000, 5}, {10000, 5}};
    for (const Case& c : cases) {
        for (const auto& spacing : spacings) {
            const int64_t everyMs = spacing.everyMs;
            SCOPED_TRACE(std::string(c.name) + ", a failure every " + std::to_string(everyMs / 1000) + " s");
            Start();
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
            EXPECT_EQ(0, c.start(*connection_)) << ErrorTreeText();
            const int64_t begun = daemon_->Milliseconds();
            const int64_t runMs = everyMs * spacing.failures;
            for (int64_t at = begun + 1000; at < begun + runMs; at += everyMs)
                daemon_->ApplyAt(at, "probe drop 1 " + c.dropped);
            int commands = 1;
            int failed = 0;
            for (int64_t next = begun; daemon_->Milliseconds() < begun + runMs;) {
                for (; c.again && next <= daemon_->Milliseconds(); next += 2000) {
                    ++commands;
                    failed += c.again(*connection_) != 0;
                }
                ASSERT_TRUE(Step()) << ErrorTreeText();
            }
            std::vector<int64_t> sends;
            int dropped = 0;
            for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=")) {
                const bool ofItem = std::any_of(c.item.begin(), c.item.end(), [&](const std::string& command) {
                    return line.text.compare(14, command.size() + 1, command + " ") == 0;
                });
                if (ofItem && line.at >= begun) {
                    sends.push_back(line.at);
                    dropped += line.text.find(" silent") != std::string::npos;
                }
            }
            int64_t apart = 0;
            for (std::size_t k = 1; k < sends.size(); ++k)
                apart = std::max(apart, sends[k] - sends[k - 1]);
            const std::vector<int> tops = ErrorTops();
            if (everyMs >= 60000) {
                EXPECT_EQ(spacing.failures, dropped);
                // Each failure followed at once by the item's next send.
                EXPECT_LE(apart, 2 * kAnswerMs + 2100);
                EXPECT_EQ(std::vector<int>(), tops);
            } else {
                // Three, the third past the budget; the drops that meet the item paced wait with
                // it, and one of them goes at the item's pace.
                EXPECT_GE(dropped, kFailuresBeforeWait);
                EXPECT_LE(dropped, kFailuresBeforeWait + 1);
                EXPECT_LE(MostHeldInTheBoundsWindow(begun, begun + runMs), kFailuresBeforeWait + 1);
                EXPECT_LE(failed + static_cast<int>(tops.size()), commands);
            }
            if (HasFailure())
                return;
        }
    }
}

// A colour request while the three-coloured LED is not active asks for nothing: while the LED
// waits (its off, sent at the identification, never taken three times) such requests are no
// commands that are not carried out, and the PC hears nothing of them; an activation is one, and
// hears so.
TEST_F(ProbeHiccups, AColourRequestTheLedIgnoresAsksForNothing)
{
    Start({"probe mute 55"});
    const int64_t started = daemon_->Milliseconds();
    while (DaemonLines("probe command=55 ").size() < 3 && daemon_->Milliseconds() < started + 60000)
        ASSERT_TRUE(Step()) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000)) << ErrorTreeText();
    ASSERT_EQ(3u, DaemonLines("probe command=55 ").size());
    for (const int colour : {0, 1, 0}) {
        EXPECT_EQ(0, connection_->SetThreeColouredFeedbackLed(colour)) << ErrorTreeText();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000)) << ErrorTreeText();
    }
    EXPECT_EQ(std::vector<int>(), ErrorTops());
    EXPECT_EQ(0, connection_->ActivateThreeColouredFeedbackLed(true)) << ErrorTreeText();
    ASSERT_TRUE(Step()) << ErrorTreeText();
    EXPECT_EQ(std::vector<int>({KConnectionToProbeStateConnected::kErrorThreeColouredLedWaits}), ErrorTops());
    EXPECT_EQ(3u, DaemonLines("probe command=55 ").size());
    EXPECT_TRUE(DaemonLines("probe command=53 ").empty());
}

// The wireless kit answering for the probe holds nothing, and leaves nothing in the bound's
// window. A spell of a second or less is ridden out: the LED is lit at the first step after it,
// and the PC hears nothing but the kit's alarm. One that lasts fails the item like any other:
// after a second of it the item fails three times and waits, the PC hearing once that its
// command is not carried out, and tries again 30 s after the third failure, then 55 s after
// that. A hiccup as soon as the LED is lit finds the window empty, also after the kit's answers
// failed the LED: the exterior-button LED's lighting left unanswered once is sent again at once,
// unpaced, and its dark goes at once too, the PC hearing nothing of them. The kit's alarms reach
// the PC once a second at most; the steps keep their pace all along.
TEST_F(ProbeHiccups, TheWirelessKitAnsweringForTheProbeHoldsNothing)
{
    const struct {
        const char* name;
        int answers;    // how many of the LED's sends the kit answers
        int64_t lit;    // by when the LED is lit, from the command; -1: not within the run
        int code;       // what the PC hears
    } cases[] = {
        {"for a tenth of a second", 2, 3 * kStep + 10, 0},
        {"for a second", 19, 20 * kStep + 10, 0},
        {"for a second and the three sends after it", 1000 / kStep + 4, 1000 + 6 * kStep + kFirstWaitMs,
         KConnectionToProbeStateConnected::kErrorAcquisitionLedWaits},
        {"for good", 1000000, -1, KConnectionToProbeStateConnected::kErrorAcquisitionLedWaits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
        ASSERT_TRUE(daemon_->Apply("probe wireless down " + std::to_string(c.answers) + " 48"));
        longest_ = 0;
        EXPECT_EQ(0, connection_->SetFeedbackLed(0, -1, 400, -1)) << ErrorTreeText();
        const int64_t begun = daemon_->Milliseconds();
        int64_t lit = -1;
        while (daemon_->Milliseconds() < begun + 60000 && lit < 0) {
            ASSERT_TRUE(Step()) << ErrorTreeText();
            if (daemon_->Probe().Showing().acquisitionLed)
                lit = daemon_->Milliseconds() - begun;
        }
        EXPECT_LE(longest_, kStep);
        if (c.lit >= 0) {
            EXPECT_GE(lit, 0);
            EXPECT_LE(lit, c.lit);
            for (const bool on : {true, false}) {
                if (on) {
                    ASSERT_TRUE(daemon_->Apply("probe drop 1 50"));
                }
                EXPECT_EQ(0, connection_->SetFeedbackLed(1, on ? -1 : 0, 400, -1)) << ErrorTreeText();
                const int64_t asked = daemon_->Milliseconds();
                ASSERT_TRUE(StepsUntil(asked + 2 * kAnswerMs + 3 * kStep)) << ErrorTreeText();
                EXPECT_EQ(on, daemon_->Probe().Showing().exteriorLed);
            }
        } else {
            EXPECT_EQ(-1, lit);
            // A second of answers, three failures, a try half a minute after the third, and no
            // other before the minute is over.
            const std::vector<ClockedDaemon::Line> sends = daemon_->LinesStartingWith("probe command=48 ");
            ASSERT_EQ(1000u / kStep + 5, sends.size());
            const int64_t waited = sends.back().at - sends[sends.size() - 2].at;
            EXPECT_GE(waited, kFirstWaitMs);
            EXPECT_LE(waited, kFirstWaitMs + 2 * kStep);
        }
        EXPECT_EQ(c.code == 0 ? std::vector<int>() : std::vector<int>({c.code}), ErrorTops());
        // The kit's alarm once a second at most.
        std::vector<int64_t> alarms;
        for (const Report& report : reports_)
            if (report.call == "OnProbeAlarm(Wireless not responding)")
                alarms.push_back(report.at);
        EXPECT_FALSE(alarms.empty());
        for (std::size_t k = 1; k < alarms.size(); ++k)
            EXPECT_GT(alarms[k] - alarms[k - 1], 1000);
        if (HasFailure())
            return;
    }
}

// Two or three items never taken at the identification (also the two single-colour LEDs neither
// of whose commands the probe takes, the PC switching them every 3 s) take their turns within the
// one bound over all items: at most five exchanges held in any 90 s, the fault's first minute
// included, and each item tried at least every N x 30 s for N items failing, or its own 55 s
// wait after a failure, whichever is longer (79.9 s apart at the most, three items). The
// exterior-button LED's connect blink, which the probe takes, is not held back by more than one
// of them (where it is one of them). Each comes to wait, for its next try or for the bound, and
// what the probe process sent by itself is logged then under the item's code, once each time,
// not at every step.
TEST_F(ProbeHiccups, ItemsNeverTakenTogetherKeepTheOneBound)
{
    const struct {
        std::vector<std::string> never;
        bool switched;   // the PC switches both single-colour LEDs every 3 s
    } cases[] = {
        {{"55", "41"}, false},
        {{"49", "41", "55"}, false},
        {{"48", "49", "50", "51"}, true},
    };
    const std::map<std::string, int> codes = {{"48", KConnectionToProbeStateConnected::kErrorAcquisitionLedWaits},
                                              {"49", KConnectionToProbeStateConnected::kErrorAcquisitionLedWaits},
                                              {"50", KConnectionToProbeStateConnected::kErrorExteriorButtonLedWaits},
                                              {"51", KConnectionToProbeStateConnected::kErrorExteriorButtonLedWaits},
                                              {"55", KConnectionToProbeStateConnected::kErrorThreeColouredLedWaits},
                                              {"41", KConnectionToProbeStateConnected::kErrorBeeperWaits}};
    int64_t longestApart = 0;
    for (const auto& c : cases) {
        const std::vector<std::string>& never = c.never;
        std::vector<std::string> lines;
        for (const std::string& command : never)
            lines.push_back("probe mute " + command);
        SCOPED_TRACE(lines.back() + (c.switched ? ", the PC switching the LEDs" : ""));
        const uint32_t firstRecord = KLogger::GetInstance()->GetCount() + 1;
        Start(lines);
        const int64_t begun = daemon_->Milliseconds();
        bool on = true;
        for (int64_t next = begun; daemon_->Milliseconds() < begun + 240000; on = !on) {
            for (; c.switched && next <= daemon_->Milliseconds(); next += 3000)
                for (const int led : {0, 1})
                    connection_->SetFeedbackLed(led, on ? -1 : 0, 400, -1);
            ASSERT_TRUE(Step()) << ErrorTreeText();
        }
        // The first untaken exchange, and every one after.
        std::vector<int64_t> untaken;
        std::map<std::string, int> tries;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command="))
            if (line.text.find(" silent") != std::string::npos) {
                untaken.push_back(line.at);
                ++tries[line.text.substr(14, 2)];
            }
        ASSERT_GE(untaken.size(), 6u);
        const int64_t first = untaken.front();
        EXPECT_LE(MostHeldInTheBoundsWindow(first, daemon_->Milliseconds()), KProbeLoopBound::kMostHeld);
        // Each item is tried at least every N x 30 s for N items failing, or 57.5 s apart (its own
        // 55 s wait after a failure), whichever is longer, from its first try to the run's end.
        std::map<int, int64_t> lastTry;
        for (const std::string& command : never)
            lastTry[codes.at(command)] = -1;
        const int64_t apartMs = std::max<int64_t>(static_cast<int64_t>(lastTry.size()) * 30000, kWaitMs + kAnswerMs + 2 * kStep);
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command="))
            if (line.text.find(" silent") != std::string::npos) {
                const int code = codes.at(line.text.substr(14, 2));
                if (lastTry[code] >= 0) {
                    EXPECT_LE(line.at - lastTry[code], apartMs) << code << " at " << line.at - begun;
                    longestApart = std::max(longestApart, line.at - lastTry[code]);
                }
                lastTry[code] = line.at;
            }
        for (const auto& last : lastTry) {
            EXPECT_GE(last.second, 0) << last.first;
            EXPECT_LE(daemon_->Milliseconds() - last.second, apartMs) << last.first;
        }
        std::map<int, int> logged;
        const KLogger* logger = KLogger::GetInstance();
        for (uint32_t k = firstRecord; k != logger->GetCount() + 1; ++k) {
            const KLogRecord& record = logger->GetRecords()[k % logger->GetCapacity()];
            if (record.eventType == kLogDismissedError)
                ++logged[record.code];
        }
        std::map<int, int> triesOfCode;
        for (const std::string& command : never)
            triesOfCode[codes.at(command)] += tries[command];
        // Logged each time the item comes to wait: after each of its untaken sends that it cannot
        // follow at once (for its pace, the bound, or its own wait), but perhaps its first in the
        // fault, which it follows at once while the window holds no other, and the last.
        for (const auto& code : triesOfCode) {
            EXPECT_GE(code.second, 2) << code.first;
            EXPECT_GE(logged[code.first], code.second - 2) << code.first;
            EXPECT_LE(logged[code.first], code.second) << code.first;
        }
        // The exterior-button LED's first command (its blink's lighting, or its dark once the blink
        // is over) goes out before the second untaken exchange.
        int untakenSeen = 0;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=")) {
            if (line.text.rfind("probe command=50 ", 0) == 0 || line.text.rfind("probe command=51 ", 0) == 0)
                break;
            untakenSeen += line.text.find(" silent") != std::string::npos;
        }
        EXPECT_LE(untakenSeen, 1);
        if (HasFailure())
            return;
    }
    std::printf("each item tried again at the latest %lld ms after its last try\n", static_cast<long long>(longestApart));
}


// A hiccup costs only its item, also beside what the probe never takes. The probe drops a LED's
// lighting and, the PC asking for the dark during its hold, the dark too, in rounds 70 s apart
// (two held exchanges each, the last round's still in the window for 20 s more): the dark, paced
// until the last round's exchanges have left the window, is taken within 37.3 s of the PC's
// asking, and the PC hears nothing (the probe showed the dark all along, the lighting replaced
// after a single failed send). With the three-coloured LED's off never taken from the
// identification on, a lighting of the acquisition LED dropped once is paced with the off's
// tries, and so is the dark after it: each is taken within the guide's 75 s of the PC's asking
// (36.1 s at the most), and the PC hears only that a command of the LED waits, once at most for
// each.
TEST_F(ProbeHiccups, AHiccupCostsOnlyItsItemBesideWhatTheProbeNeverTakes)
{
    const auto lit = [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); };
    const auto dark = [](Connection& c) { return c.SetFeedbackLed(0, 0, 400, 150); };
    const int kRounds = 8;
    const int64_t guideMs = 75000;
    // When the probe first took a send of the command at or after the moment, or -1.
    const auto takenFrom = [this](const std::string& command, int64_t from) {
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=" + command + " "))
            if (line.at >= from && line.text.find(" silent") == std::string::npos)
                return line.at;
        return int64_t {-1};
    };

    int64_t longestDark = 0;
    {
        SCOPED_TRACE("a lighting and a dark dropped in each round");
        Start();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // A round holds the loop twice: the next begins more than a minute after it, 70 s in all.
            const int64_t begun = NextStep() + 10000;
            ASSERT_TRUE(StepsUntil(begun)) << ErrorTreeText();
            ASSERT_TRUE(daemon_->Apply("probe drop 1 48"));
            EXPECT_EQ(0, lit(*connection_));
            ASSERT_TRUE(StepsUntil(begun + 2000)) << ErrorTreeText();
            ASSERT_TRUE(daemon_->Apply("probe drop 1 49"));
            EXPECT_EQ(0, dark(*connection_));
            const int64_t asked = daemon_->Milliseconds();
            ASSERT_TRUE(StepsUntil(begun + 60000)) << ErrorTreeText();
            ASSERT_EQ(1u, DaemonLines("probe command=49 port=1 silent").size() - static_cast<std::size_t>(round));
            const int64_t taken = takenFrom("49", asked);
            EXPECT_GE(taken, 0);
            EXPECT_LE(taken - asked, 37500);
            longestDark = std::max(longestDark, taken - asked);
            EXPECT_FALSE(daemon_->Probe().Showing().acquisitionLed);
            if (HasFailure())
                return;
        }
        EXPECT_EQ(std::vector<int>(), ErrorTops());
    }

    int64_t longestLit = 0;
    int64_t longestDarkBeside = 0;
    {
        SCOPED_TRACE("a lighting dropped beside the three-coloured LED's off never taken");
        Start({"probe mute 55"});
        int commands = 0;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const int64_t begun = NextStep() + 20000;
            ASSERT_TRUE(StepsUntil(begun)) << ErrorTreeText();
            ASSERT_TRUE(daemon_->Apply("probe drop 1 48"));
            // The lighting, then the dark, each asked once the probe took the one before.
            for (const bool on : {true, false}) {
                EXPECT_EQ(0, (on ? lit : dark)(*connection_));
                ++commands;
                const std::string command = on ? "48" : "49";
                const int64_t asked = daemon_->Milliseconds();
                while (takenFrom(command, asked) < 0 && daemon_->Milliseconds() < asked + guideMs + kStep)
                    ASSERT_TRUE(Step()) << ErrorTreeText();
                const int64_t taken = takenFrom(command, asked);
                ASSERT_GE(taken, 0) << command;
                EXPECT_LE(taken - asked, guideMs) << command;
                int64_t& longest = on ? longestLit : longestDarkBeside;
                longest = std::max(longest, taken - asked);
            }
            if (HasFailure())
                return;
        }
        EXPECT_GE(DaemonLines("probe command=55 ").size(), 5u);
        // A command that waited for its pace heard so, once at most.
        const std::vector<int> heard = ErrorTops();
        EXPECT_LE(heard.size(), static_cast<std::size_t>(commands));
        EXPECT_EQ(heard.size(), static_cast<std::size_t>(std::count(heard.begin(), heard.end(), 40311)));
    }
    std::printf("the dark taken at the latest %lld ms after the PC asked; beside the item never taken, the lighting taken "
                "at the latest %lld ms after, the dark %lld ms after\n",
                static_cast<long long>(longestDark), static_cast<long long>(longestLit),
                static_cast<long long>(longestDarkBeside));
}

// One send in ten of a LED dropped at random, never three in a row, for 30 minutes, the PC
// switching the LED every 2 s or the LED blinking by itself (a send every 6 s: about a drop a
// minute), and for 10 minutes beside the three-coloured LED's off never taken; and the first send
// of every command dropped, the PC switching the LED every 3 s beside that item never taken. The
// LED is paced while the window holds two or more of its own exchanges, or of it and the item
// beside it: it is tried at least every 46.9 s; while the PC switches it, a send of it is taken
// at least every minute alone (47.0 s), within the guide's 75 s beside the item never taken
// (48.9 s), and within 117.1 s where the first send of every command is dropped beside it (its
// paced tries mostly meet a command not sent before). Judged by what the probe shows and the PC
// hears: each of the PC's commands shown before the next is shown within two held exchanges; the
// PC hears that a command is not carried out only while the probe does not show what it asks; the
// loop is held at most five exchanges in any 90 s, and in any minute three (the LED alone) or
// four (beside the item never taken).
TEST_F(ProbeHiccups, DropsAtRandomCostOnlyTheLedThatDropsThem)
{
    using Command = std::function<int(Connection&)>;
    const struct {
        const char* name;
        std::string hiccups;   // the probe's line
        Command start;         // the PC's, once
        int64_t togglesMs;     // the PC switches the LED so often, or not
        bool never;            // the three-coloured LED's off never taken from the identification on
        int64_t runMs;
        std::size_t drops;     // at least so many
        int64_t takenApartMs;  // while the PC switches the LED, at the most
    } cases[] = {
        {"the LED blinking by itself", "probe hiccups 10 7 48 49", [](Connection& c) { return c.SetFeedbackLed(0, -1, 12000, 6000); },
         0, false, 30 * 60000, 20, 0},
        {"the PC switching the LED every 2 s", "probe hiccups 10 7 48 49",
         [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); }, 2000, false, 30 * 60000, 20, 60000},
        {"the PC switching the LED every 3 s, the first send of every command dropped, beside an item never taken",
         "probe hiccup 1 48 49", [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); }, 3000, true, 10 * 60000, 5,
         117500},
        {"the PC switching the LED every 2 s beside an item never taken", "probe hiccups 10 7 48 49",
         [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); }, 2000, true, 10 * 60000, 5, 75000},
    };
    const int64_t exchange = 2 * kAnswerMs + 2 * kStep;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool toggles = c.togglesMs > 0;
        Start(c.never ? std::vector<std::string>({"probe mute 55"}) : std::vector<std::string>());
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
        ASSERT_TRUE(daemon_->Apply(c.hiccups));
        reports_.clear();
        EXPECT_EQ(0, c.start(*connection_)) << ErrorTreeText();
        const int64_t begun = daemon_->Milliseconds();
        bool on = true;
        std::vector<std::pair<int64_t, bool>> asked = {{begun, true}};
        // How many reports came before each command.
        std::vector<std::size_t> reportsBefore = {0};
        for (int64_t next = begun + c.togglesMs; daemon_->Milliseconds() < begun + c.runMs;) {
            for (; toggles && next <= daemon_->Milliseconds(); next += c.togglesMs) {
                on = !on;
                asked.push_back({daemon_->Milliseconds(), on});
                reportsBefore.push_back(reports_.size());
                EXPECT_EQ(0, connection_->SetFeedbackLed(0, on ? -1 : 0, 400, -1)) << ErrorTreeText();
            }
            ASSERT_TRUE(Step()) << ErrorTreeText();
        }

        std::vector<int64_t> drops;
        std::vector<int64_t> taken;
        bool twoInARow = false;
        bool lastDropped = false;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=4")) {
            const bool ofLed = line.text.rfind("probe command=48 ", 0) == 0 || line.text.rfind("probe command=49 ", 0) == 0;
            if (!ofLed || line.at < begun)
                continue;
            const bool dropped = line.text.find(" silent") != std::string::npos;
            twoInARow = twoInARow || (dropped && lastDropped);
            lastDropped = dropped;
            (dropped ? drops : taken).push_back(line.at);
        }
        // Tried at least every 46.9 s, and, while the PC switches it, taken at least so often.
        std::vector<int64_t> tries(drops);
        tries.insert(tries.end(), taken.begin(), taken.end());
        std::sort(tries.begin(), tries.end());
        int64_t triedApart = 0;
        for (std::size_t k = 1; k < tries.size(); ++k)
            triedApart = std::max(triedApart, tries[k] - tries[k - 1]);
        EXPECT_LE(triedApart, 47000);
        int64_t apart = 0;
        for (std::size_t k = 1; toggles && k < taken.size(); ++k)
            apart = std::max(apart, taken[k] - taken[k - 1]);
        EXPECT_LE(apart, c.takenApartMs);
        ASSERT_GE(drops.size(), c.drops);
        const std::string lit = "acquisition=on";
        const std::string dark = "acquisition=off";
        int64_t longest = 0;
        int shownBeforeNext = 0;
        if (toggles) {
            // Each command the PC did not replace first is shown within two held exchanges.
            for (std::size_t k = 0; k + 1 < asked.size(); ++k) {
                const int64_t at = asked[k].first;
                const int64_t shown = ShownFrom(at, asked[k].second ? lit : dark);
                if (shown < 0 || shown > asked[k + 1].first)
                    continue;
                EXPECT_LE(shown - at, 2 * exchange) << "the command at " << at - begun;
                longest = std::max(longest, shown - at);
                ++shownBeforeNext;
            }
            // A notice stands for one of the PC's commands asked before the step that told it, in
            // their order: one whose ask the probe does not show at the notice, and did not show all
            // along from its asking until the next command.
            std::size_t next = 0;
            for (std::size_t r = 0; r < reports_.size(); ++r) {
                const Report& report = reports_[r];
                if (report.call.rfind("OnError() ", 0) != 0)
                    continue;
                const std::size_t before = std::upper_bound(reportsBefore.begin(), reportsBefore.end(), r) - reportsBefore.begin();
                bool standsFor = false;
                for (; next < before && !standsFor; ++next) {
                    const std::string& ask = asked[next].second ? lit : dark;
                    const int64_t until = next + 1 < asked.size() ? std::min(asked[next + 1].first, report.at) : report.at;
                    standsFor = ShowsAt(report.at).find(ask) == std::string::npos && !ShownAllAlong(asked[next].first, until, ask);
                }
                EXPECT_TRUE(standsFor) << "a notice at " << report.at - begun << " for no command the probe did not show";
            }
        }
        EXPECT_LE(MostHeldInTheBoundsWindow(begun, begun + c.runMs), KProbeLoopBound::kMostHeld);
        const int64_t held = MostHeldInAMinute(begun, begun + c.runMs);
        EXPECT_LE(held, (c.never ? 4 : 3) * exchange);
        std::printf("%s: %zu drops in %lld minutes (%s), at most %lld ms held in a minute; tries at most %lld ms apart, taken "
                    "sends %lld ms; %d of %zu commands shown before the next, within %lld ms; %zu notices\n",
                    c.name, drops.size(), static_cast<long long>(c.runMs / 60000), twoInARow ? "two in a row" : "none two in a row",
                    static_cast<long long>(held), static_cast<long long>(triedApart), static_cast<long long>(apart),
                    shownBeforeNext, asked.size(), static_cast<long long>(longest), ErrorTops().size());
        if (HasFailure())
            return;
    }
}

}

namespace {

// A model keeps what the probe shows while it waits, and sends only what differs. The
// three-coloured LED, green, is paced (two greens left untaken, and a third taken once its pace
// was over; then a send of the exterior-button LED left untaken: the window holds exchanges of
// two items); the PC asks for orange, which waits: the PC hears so once, the fall-back to green
// after the hold time changes nothing the probe shows, and green is not sent again.
TEST_F(ProbeHiccups, TheThreeColouredLedKeepsWhatTheProbeShowsWhileItWaits)
{
    Start();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
    ASSERT_TRUE(daemon_->Apply("probe drop 2 53"));
    EXPECT_NE(0, connection_->ActivateThreeColouredFeedbackLed(true));
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 6000)) << ErrorTreeText();
    EXPECT_NE(0, connection_->ActivateThreeColouredFeedbackLed(true));
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 6000)) << ErrorTreeText();
    ASSERT_EQ(2u, DaemonLines("probe command=53 port=1 silent").size());
    // The third waits for the LED's pace, and is taken then.
    EXPECT_EQ(0, connection_->ActivateThreeColouredFeedbackLed(true)) << ErrorTreeText();
    const int64_t until = daemon_->Milliseconds() + 2 * kPaceMs;
    while (daemon_->Probe().Showing().colour != "green" && daemon_->Milliseconds() < until)
        ASSERT_TRUE(Step()) << ErrorTreeText();
    ASSERT_EQ("green", daemon_->Probe().Showing().colour);
    ASSERT_TRUE(daemon_->Apply("probe drop 1 50"));
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 6000)) << ErrorTreeText();
    ASSERT_EQ(1u, DaemonLines("probe command=50 port=1 silent").size());
    reports_.clear();
    const std::size_t greens = DaemonLines("probe command=53 ").size();
    EXPECT_EQ(0, connection_->SetThreeColouredFeedbackLed(0)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 40000)) << ErrorTreeText();
    EXPECT_EQ(greens, DaemonLines("probe command=53 ").size()) << "green sent again, which the probe showed";
    EXPECT_EQ("green", daemon_->Probe().Showing().colour);
    EXPECT_EQ(std::vector<int>({KConnectionToProbeStateConnected::kErrorThreeColouredLedWaits}), ErrorTops());
}

// A command for what the probe shows is carried out at once, whatever its item spent: the volume,
// 1, is paced after two volumes left untaken (each failed at once, and the probe was set back to
// 1, the second time once the pace of its two held exchanges was over); the PC asks for 1 again:
// nothing is sent, and the PC hears nothing.
TEST_F(ProbeHiccups, AVolumeTheProbeHasIsCarriedOutWhateverItsItemSpent)
{
    Start();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
    EXPECT_EQ(0, connection_->SetSettings(1, 1500, 1000, 0, 5)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000)) << ErrorTreeText();
    ASSERT_TRUE(daemon_->Apply("probe drop 2 45"));
    for (int k = 0; k < 2; ++k) {
        EXPECT_NE(0, connection_->SetSettings(2, 1500, 1000, 0, 5));
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 6000)) << ErrorTreeText();
    }
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 40000)) << ErrorTreeText();
    ASSERT_EQ(1, daemon_->Probe().Showing().volume);
    const auto volumes = [this] {
        return DaemonLines("probe command=43 ").size() + DaemonLines("probe command=44 ").size()
               + DaemonLines("probe command=45 ").size();
    };
    reports_.clear();
    const std::size_t sent = volumes();
    EXPECT_EQ(0, connection_->SetSettings(1, 1500, 1000, 0, 5)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 40000)) << ErrorTreeText();
    EXPECT_EQ(sent, volumes()) << "a volume sent, which the probe had";
    EXPECT_EQ(std::vector<int>(), ErrorTops());
}

// Two items the probe took before and then never takes, the PC renewing both every 3 s (the
// exterior-button LED's lighting and a volume): together they keep the one bound, at most five
// exchanges held in any 90 s, the fault's first minute included; each is tried again within 70 s
// once its own wait is over, and the PC hears of each of its commands once at most.
TEST_F(ProbeHiccups, TwoItemsTakenBeforeAndNeverSinceKeepTheOneBound)
{
    Start();
    EXPECT_EQ(0, connection_->SetSettings(2, 1500, 1000, 0, 5)) << ErrorTreeText();
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, 0, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
    ASSERT_TRUE(daemon_->Apply("probe mute 44"));
    ASSERT_TRUE(daemon_->Apply("probe mute 50"));
    reports_.clear();
    const int64_t begun = daemon_->Milliseconds();
    // The two before, which the probe carried out: the volume is set back to its own should the
    // probe have taken a refused one, and it may hear once that it waits.
    int commands = 2;
    int failed = 0;
    for (int64_t next = begun; daemon_->Milliseconds() < begun + 180000;) {
        for (; next <= daemon_->Milliseconds(); next += 3000) {
            commands += 2;
            failed += connection_->SetSettings(1, 1500, 1000, 0, 5) != 0;
            failed += connection_->SetFeedbackLed(1, -1, 400, -1) != 0;
        }
        ASSERT_TRUE(Step()) << ErrorTreeText();
    }
    int64_t first = -1;
    for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command="))
        if (first < 0 && line.text.find(" silent") != std::string::npos)
            first = line.at;
    ASSERT_GE(first, 0);
    EXPECT_LE(MostHeldInTheBoundsWindow(first, begun + 180000), KProbeLoopBound::kMostHeld);
    // Each tried again within 70 s once its own wait after its failures in a row is over (none
    // before the third, 30 s after it, 55 s after each later one, from an answer time after the
    // send): at the most 41.3 s after, the tries at most 63.0 s apart (the window full with the
    // first five failures of both until 90 s after the first).
    int64_t afterWait = 0;
    int64_t apart = 0;
    for (const std::string& item : {std::string("probe command=50 "), std::string("probe command=44 ")}) {
        int inARow = 0;
        int64_t last = -1;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith(item)) {
            if (line.at < first)
                continue;
            if (line.text.find(" silent") == std::string::npos) {
                inARow = 0;
                continue;
            }
            if (inARow > 0) {
                const int64_t due = last + kAnswerMs + (inARow < kFailuresBeforeWait ? 0 : inARow == kFailuresBeforeWait ? kFirstWaitMs : kWaitMs);
                EXPECT_LE(line.at - due, 70000) << item << "at " << line.at - begun;
                afterWait = std::max(afterWait, line.at - due);
                apart = std::max(apart, line.at - last);
            }
            ++inARow;
            last = line.at;
        }
        EXPECT_GE(inARow, kFailuresBeforeWait + 1) << item;
    }
    std::printf("each tried again at the latest %lld ms after its own wait was over, tries at most %lld ms apart\n",
                static_cast<long long>(afterWait), static_cast<long long>(apart));
    EXPECT_LE(failed + static_cast<int>(ErrorTops().size()), commands);
}

// The tip, what the user does with the probe, goes first in the line, and the bound holds for its
// readings too. With every exchange of every item dropped at random (the tip's reads and the
// temperatures' included, the PC switching both single-colour LEDs every 3 s), one in ten (three
// seeds) and one in five, for ten minutes, the tip changing every 61 s: at least 90 in a hundred
// changes reach the link within 30 s (35 of 36; the latest after 31.7 s). Beside the acquisition
// LED's lighting (the PC renewing it every 3 s) and the three-coloured LED's off, neither of which
// the probe takes from the identification on, the window holds five exchanges from 47 s to 103 s
// after the first and nothing goes, the tip's reading neither: a change at 47.5 s reaches the
// link after 55.5 s. No change waits longer than 60 s.
TEST_F(ProbeHiccups, TipChangesReachTheLinkBesideItemsThatFail)
{
    const std::string dropped = " 32 34 26 27 28 29 40 41 42 43 44 45 48 49 50 51 52 53 54 55";
    std::vector<int64_t> every61;
    for (int64_t at = 10000; at < 600000 - 60000; at += 61000)
        every61.push_back(at);
    const struct {
        const char* name;
        std::vector<std::string> lines;   // from the identification on
        std::string line;                 // from the run's start
        std::vector<int64_t> changes;     // the tip changes so long after the run's start
        int64_t runMs;
    } cases[] = {
        {"two items never taken", {"probe mute 48", "probe mute 55"}, "", {10000, 47500, 105000, 166000}, 240000},
        {"every exchange dropped one in ten, seed 1", {}, "probe hiccups 10 1" + dropped, every61, 600000},
        {"every exchange dropped one in ten, seed 2", {}, "probe hiccups 10 2" + dropped, every61, 600000},
        {"every exchange dropped one in ten, seed 3", {}, "probe hiccups 10 3" + dropped, every61, 600000},
        {"every exchange dropped one in five", {}, "probe hiccups 5 1" + dropped, every61, 600000},
    };
    int changes = 0;
    int within30 = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.lines);
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
        if (!c.line.empty()) {
            ASSERT_TRUE(daemon_->Apply(c.line));
        }
        reports_.clear();
        const int64_t begun = daemon_->Milliseconds();
        std::vector<std::pair<int64_t, int>> tips;
        for (std::size_t k = 0; k < c.changes.size(); ++k) {
            tips.push_back({begun + c.changes[k], k % 2 == 0 ? 5 : 7});
            daemon_->ApplyAt(tips.back().first, "probe tip " + std::to_string(tips.back().second));
        }
        bool on = true;
        for (int64_t next = begun; daemon_->Milliseconds() < begun + c.runMs;) {
            for (; next <= daemon_->Milliseconds(); next += 3000, on = !on) {
                connection_->SetFeedbackLed(0, on ? -1 : 0, 400, -1);
                if (c.lines.empty())
                    connection_->SetFeedbackLed(1, on ? -1 : 0, 400, -1);
            }
            ASSERT_TRUE(Step()) << ErrorTreeText();
        }
        int64_t latest = 0;
        for (std::size_t k = 0; k < tips.size(); ++k) {
            const int64_t until = std::min(k + 1 < tips.size() ? tips[k + 1].first : begun + c.runMs, tips[k].first + 60000);
            const std::string call = "OnNewTipNumber(" + std::to_string(tips[k].second) + ")";
            int64_t reached = -1;
            for (const Report& report : reports_)
                if (reached < 0 && report.at >= tips[k].first && report.at <= until && report.call == call)
                    reached = report.at - tips[k].first;
            EXPECT_GE(reached, 0) << "the tip changed at " << c.changes[k] << " ms not reached within 60 s";
            latest = std::max(latest, reached);
            if (!c.line.empty()) {
                ++changes;
                within30 += reached >= 0 && reached <= 30000;
            }
        }
        std::printf("%s: each tip change reached the link within %lld ms\n", c.name, static_cast<long long>(latest));
        if (HasFailure())
            return;
    }
    EXPECT_GE(100 * within30, 90 * changes) << within30 << " of " << changes << " within 30 s";
    std::printf("with random drops %d of %d tip changes within 30 s\n", within30, changes);
}

// Another item's untaken exchange costs the temperatures that exchange and no more: the
// acquisition LED's lighting is left unanswered in the step in which the temperatures fall due
// (their read, after it in that step, cannot go out while the LED's command is recovered). The
// temperatures are read in the first step that may send them, within their interval and one held
// exchange of the read before, not a whole interval after that step.
TEST_F(ProbeHiccups, AnotherItemsHiccupCostsTheTemperaturesOnlyItsExchange)
{
    const int64_t exchange = 2 * kAnswerMs + 2 * kStep;
    const auto reads = [this] {
        std::vector<int64_t> at;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=26 "))
            at.push_back(line.at);
        return at;
    };
    Start();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 8000)) << ErrorTreeText();
    ASSERT_FALSE(reads().empty());
    const int64_t due = reads().back() + KProbeTemperatures::kReadInterval;
    ASSERT_TRUE(StepsUntil(due - 1000)) << ErrorTreeText();
    ASSERT_TRUE(daemon_->Apply("probe drop 1 48"));
    EXPECT_EQ(0, connection_->SetFeedbackLed(0, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(due + 20000)) << ErrorTreeText();
    ASSERT_EQ(1u, DaemonLines("probe command=48 port=1 silent").size());
    const std::vector<int64_t> at = reads();
    for (std::size_t k = 1; k < at.size(); ++k)
        EXPECT_LE(at[k] - at[k - 1], KProbeTemperatures::kReadInterval + exchange + 2 * kStep)
            << "the temperatures read at " << at[k - 1] - kStart << " and then at " << at[k] - kStart;
    EXPECT_TRUE(daemon_->Probe().Showing().acquisitionLed);
}

// A command hears that it waits only when its own wish was found waiting. The exterior-button
// LED is lit; its dark is never taken and waits for its item's next try, and the PC heard so.
// The PC asks for light again just before a step in which no model has its turn (the acquisition
// LED's command, left unanswered, is recovered and left unanswered again): the probe shows the
// light all along, the only send it needs makes sure, and the PC hears nothing of it.
TEST_F(ProbeHiccups, ACommandForWhatTheProbeShowsHearsNothingInAStepWithoutTheModels)
{
    Start();
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
    ASSERT_TRUE(daemon_->Probe().Showing().exteriorLed);
    ASSERT_TRUE(daemon_->Apply("probe mute 51"));
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, 0, 400, 150)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 20000)) << ErrorTreeText();
    ASSERT_EQ(std::vector<int>({KConnectionToProbeStateConnected::kErrorExteriorButtonLedWaits}), ErrorTops());
    reports_.clear();
    ASSERT_TRUE(daemon_->Apply("probe drop 1 48"));
    EXPECT_EQ(0, connection_->SetFeedbackLed(0, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(Step()) << ErrorTreeText();
    ASSERT_EQ(1u, DaemonLines("probe command=48 port=1 silent").size());
    ASSERT_TRUE(daemon_->Apply("probe drop 1 46"));
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 60000)) << ErrorTreeText();
    EXPECT_EQ(1u, DaemonLines("probe command=46 data=17 port=1 silent").size());
    EXPECT_TRUE(daemon_->Probe().Showing().exteriorLed);
    const std::vector<int> tops = ErrorTops();
    EXPECT_EQ(0, std::count(tops.begin(), tops.end(), KConnectionToProbeStateConnected::kErrorExteriorButtonLedWaits))
        << "the PC heard that its light waits, which the probe showed";
}

// Commands the PC sends while the loop is held are taken in one step: the first of two, for what
// the probe shows, is carried out before the second comes, whatever becomes of the second. The
// wireless kit answers for the probe to each dark of the exterior-button LED, so the probe shows
// lit all along and the probe process knows it.
TEST_F(ProbeHiccups, ACommandForWhatTheProbeShowsIsNotToldWithALaterOneOfTheSameStep)
{
    const int waits = KConnectionToProbeStateConnected::kErrorExteriorButtonLedWaits;
    Start();
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
    ASSERT_TRUE(daemon_->Probe().Showing().exteriorLed);
    ASSERT_TRUE(daemon_->Apply("probe wireless down 1000 51"));
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, 0, 400, 150)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 20000)) << ErrorTreeText();
    ASSERT_EQ(std::vector<int>({waits}), ErrorTops());
    reports_.clear();
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, 0, 400, 150)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 20000)) << ErrorTreeText();
    EXPECT_TRUE(daemon_->Probe().Showing().exteriorLed);
    EXPECT_EQ(std::vector<int>({waits}), ErrorTops()) << "one for the dark, none for the lit the probe showed";
}

}

namespace {

// The item that spends the loop's time waits, never the items beside it. For three minutes one
// item fails: the acquisition LED, the PC switching it every few seconds, its hiccups in a
// pattern (the first send of every, or every second, new command untaken, the send after it
// taken), at random (one send in 2 to 20 untaken, never three in a row), or never taken. Beside
// it the probe takes everything: its tip changes to 5 at 20 s, to 7 at 100 s and back to 3 at
// 140 s; the PC asks for a 5 s tone at 61.5 s and switches the exterior-button LED every 10 s.
// The window holds only the failing LED's exchanges, so nothing beside it is paced: each tip
// reaches the link within its two readings 2 s apart and two held exchanges (13.3 s; 7.2 s at the
// most), the temperatures are read at least every 16.3 s (11.1 s), the tone sounds and ends
// within 15.2 s of the PC's asking (6.1 s), the exterior-button LED shows each command within
// 10.2 s (5.1 s), and the loop is held within its bounds: at most five exchanges in any 90 s,
// and after the fault's first 20 s at most three in any minute for hiccups in a pattern (the
// failing LED paced by its own), two for an item never taken or hiccups at random.
// The PC hears nothing of the items beside it, and of the failing LED only while the probe
// does not show what it asks.
class ItemsBesideAFailingOne : public ProbeHiccups {};

TEST_F(ItemsBesideAFailingOne, TheItemThatSpendsTheLoopsTimeWaitsNotTheItemsBesideIt)
{
    struct Case {
        std::string fault;   // the probe's line for the acquisition LED
        int64_t everyMs;     // the PC switches it so often
        int64_t mostHeldMs;  // in any minute after the fault's first 20 s
    };
    const int64_t exchange = 2 * kAnswerMs + 2 * kStep;
    std::vector<Case> cases;
    for (const char* const pattern : {"probe hiccup 1 48 49", "probe hiccup 2 48 49"})
        for (const int64_t everyMs : {3000, 5000, 7000, 20000})
            cases.push_back({pattern, everyMs, 3 * exchange});
    for (const char* const random : {"probe hiccups 2 11 48 49", "probe hiccups 5 12 48 49", "probe hiccups 10 13 48 49",
                                     "probe hiccups 20 14 48 49"})
        cases.push_back({random, 3000, 2 * exchange});
    cases.push_back({"probe mute 48", 3000, 2 * exchange});
    const int64_t kRunMs = 180000;
    int64_t longestTip = 0;
    int64_t longestTemperatures = 0;
    int64_t longestTone = 0;
    int64_t longestLed = 0;
    int64_t mostHeld = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault + ", the PC switching the LED every " + std::to_string(c.everyMs / 1000) + " s");
        Start();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
        reports_.clear();
        ASSERT_TRUE(daemon_->Apply(c.fault));
        const int64_t begun = daemon_->Milliseconds();
        const std::vector<std::pair<int64_t, int>> tips = {{20000, 5}, {100000, 7}, {140000, 3}};
        for (const auto& tip : tips)
            daemon_->ApplyAt(begun + tip.first, "probe tip " + std::to_string(tip.second));
        // Between two of the PC's commands for the failing LED.
        const int64_t toneAt = begun + 61500;
        bool toneAsked = false;
        bool on = false;
        bool exteriorOn = false;
        std::vector<std::pair<int64_t, bool>> exterior;
        for (int64_t next = begun, nextExterior = begun + 1000; daemon_->Milliseconds() < begun + kRunMs;) {
            for (; next <= daemon_->Milliseconds(); next += c.everyMs) {
                on = !on;
                EXPECT_EQ(0, connection_->SetFeedbackLed(0, on ? -1 : 0, 400, -1)) << ErrorTreeText();
            }
            for (; nextExterior <= daemon_->Milliseconds(); nextExterior += 10000) {
                exteriorOn = !exteriorOn;
                exterior.push_back({daemon_->Milliseconds(), exteriorOn});
                EXPECT_EQ(0, connection_->SetFeedbackLed(1, exteriorOn ? -1 : 0, 400, -1)) << ErrorTreeText();
            }
            if (!toneAsked && daemon_->Milliseconds() >= toneAt) {
                toneAsked = true;
                EXPECT_EQ(0, connection_->SetBeeper(5000, {{1000, 5000}})) << ErrorTreeText();
            }
            ASSERT_TRUE(Step()) << ErrorTreeText();
        }

        // Each tip, at the latest two readings and two held exchanges later.
        for (const auto& tip : tips) {
            int64_t reached = -1;
            for (const Report& report : reports_)
                if (reached < 0 && report.at >= begun + tip.first && report.call == "OnNewTipNumber(" + std::to_string(tip.second) + ")")
                    reached = report.at - begun - tip.first;
            EXPECT_GE(reached, 0) << "tip " << tip.second << " never reached the link";
            EXPECT_LE(reached, 2 * KProbeTip::kWatchInterval + KProbeTip::kConfirmInterval / 2 + 2 * exchange + kStep) << "tip " << tip.second;
            longestTip = std::max(longestTip, reached);
        }
        // The temperatures, read every 6 s and at least every two held exchanges more.
        int64_t lastRead = begun;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=26 "))
            if (line.at >= begun) {
                EXPECT_LE(line.at - lastRead, KProbeTemperatures::kReadInterval + 2 * exchange + kStep) << "read at " << line.at - begun;
                longestTemperatures = std::max(longestTemperatures, line.at - lastRead);
                lastRead = line.at;
            }
        EXPECT_LE(begun + kRunMs - lastRead, KProbeTemperatures::kReadInterval + 2 * exchange + kStep);
        // The tone sounded and ended within its 5 s and two held exchanges.
        const int64_t sounded = ShownFrom(toneAt, "beeper=on");
        EXPECT_GE(sounded, 0);
        const int64_t silent = sounded < 0 ? -1 : ShownFrom(sounded, "beeper=off");
        EXPECT_GE(silent, 0);
        EXPECT_LE(silent - toneAt, 5000 + 2 * exchange);
        longestTone = std::max(longestTone, silent - toneAt);
        // The exterior-button LED shows each command within two held exchanges.
        for (const auto& command : exterior) {
            const int64_t shown = ShownFrom(command.first, command.second ? "exterior=on" : "exterior=off");
            EXPECT_GE(shown, 0);
            EXPECT_LE(shown - command.first, 2 * exchange) << "the exterior-button LED asked at " << command.first - begun;
            longestLed = std::max(longestLed, shown - command.first);
        }
        // The loop's held share.
        int64_t first = -1;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command="))
            if (first < 0 && line.at >= begun && line.text.find(" silent") != std::string::npos)
                first = line.at;
        ASSERT_GE(first, 0);
        const int64_t held = MostHeldInAMinute(first + 20000, begun + kRunMs);
        EXPECT_LE(held, c.mostHeldMs);
        EXPECT_LE(MostHeldInTheBoundsWindow(begun, begun + kRunMs), KProbeLoopBound::kMostHeld);
        mostHeld = std::max(mostHeld, held);
        // The PC hears nothing of the items beside the failing one.
        for (const int top : ErrorTops())
            EXPECT_EQ(KConnectionToProbeStateConnected::kErrorAcquisitionLedWaits, top);
        if (HasFailure())
            return;
    }
    std::printf("the tip reached the link at the latest %lld ms after it changed, the temperatures read at least every %lld "
                "ms, the tone over %lld ms after the PC asked, the other LED showed each command within %lld ms; "
                "after the first 20 s at most %lld ms held in a minute\n",
                static_cast<long long>(longestTip), static_cast<long long>(longestTemperatures),
                static_cast<long long>(longestTone), static_cast<long long>(longestLed), static_cast<long long>(mostHeld));
}

}
