// The link to the application PC while the probe falls silent, through Sondrix's main loop over
// the real probe side and link on the clock of the fake daemon (clocked_sondrix.h): the 48 s of a
// probe given up pass at once, and every PC line is stamped with the moment the PC saw it. For
// each PC: how long the probe side holds the loop at a time, when the probe is given up, and
// what becomes of the PC's session.

#include "clocked_sondrix.h"
#include "error_tree_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Figures of the test's own where a bound is what docs/probe.md promises, so that a product whose
// constants changed fails the test instead of moving its bounds.
// The probe's time for each answer, and how many of them a recovery may take before the probe is
// given up (50 s).
const int64_t kAnswerMs = 2500;
const int64_t kAnswerTimesToGiveUp = 20;
// A loop step starts once more than 50 ms have passed since the last one began.
const int64_t kLoopPeriodMs = 51;
// How long a step of the probe side holds the loop once the probe fell silent: one exchange, a
// look for the last one's answer and a wait, two answer times with the step's exchanges with the
// daemon, with slack.
const int64_t kHoldMs = 5100;
// How far apart the link's steps come at most: a hold with its exchanges with the daemon and two
// loop periods, with slack. A lifetick request is answered, and a PC that is there reached,
// within it.
const int64_t kGapMs = 5200;
// The PC's lifetick time-out and the period after which the link asks for a lifetick, by default.
const int64_t kTimeoutMs = 20000;
const int64_t kPeriodMs = 10000;
// The probe is unplugged this long after the start, well after it was found.
const int kUnplugMs = 5000;
// How long the loop runs after that, past the probe given up.
const int kAfterUnplugMs = 60000;

// What the PC does while the probe is silent.
enum class Pc {
    kAsks,      // asks for a lifetick again each time its last request was answered
    kAnswers,   // only answers the link's requests
    kMute,      // sends one message more as the probe falls silent, then nothing at all
    kScripted,  // sends the test's messages at their moments, and answers the link's requests
};

// A line at its moment, in milliseconds after the start.
struct Timed {
    int64_t afterStartMs;
    std::string line;
};

class PcLinkThroughASilentProbe : public ClockedSondrix {
protected:
    // What one run saw, on the daemon's clock.
    struct Run {
        int64_t start = 0;
        int64_t end = 0;                // the main loop's end
        int64_t unplugged = 0;
        int64_t longestHold = 0;        // the longest step of the probe side from the unplug on
        int64_t probeLost = -1;         // the end of the probe side's step that gave it up
        int64_t pcGivenUp = -1;         // the link's step that gave the PC up
        int64_t lastMessage = -1;       // the mute PC's last message
        std::vector<int64_t> linkSteps;
        std::vector<int64_t> asked;     // the PC's lifetick requests
    };

    // The PC of the kind, the link connected to it straight away (its search is
    // test_pc_link_network's) or, searching, through the configuration service. The probe is unplugged kUnplugMs after the start, and the main
    // loop runs until kAfterUnplugMs after that, unless the probe's (and the daemon's) lines, the
    // PC's messages, the end and, for a mute PC, when it falls silent after the unplug are given.
    void Begin(Pc kind, const std::vector<Timed>& probe = {{kUnplugMs, "probe unplug"}},
               const std::vector<Timed>& pc = {}, int64_t endMs = kUnplugMs + kAfterUnplugMs,
               int64_t muteAfterUnplugMs = 0, bool searching = false)
    {
        kind_ = kind;
        run_ = Run();
        pcScript_ = pc;
        muteAfterUnplugMs_ = muteAfterUnplugMs;
        ASSERT_NO_FATAL_FAILURE(ClockedSondrix::Begin({}, searching));
        run_.start = daemon_->Milliseconds();
        run_.end = run_.start + endMs;
        run_.unplugged = run_.start + kUnplugMs;
        shownFrom_ = run_.unplugged;
        for (const Timed& line : probe)
            daemon_->ApplyAt(run_.start + line.afterStartMs, line.line);
    }

    // Runs the main loop until its end; whether no step failed.
    bool RunMainLoop()
    {
        return ClockedSondrix::RunMainLoop([this] { return daemon_->Milliseconds() >= run_.end; });
    }

    void AfterProbeSide(int64_t begun) override
    {
        if (begun < run_.unplugged)
            return;
        run_.longestHold = std::max(run_.longestHold, daemon_->Milliseconds() - begun);
        if (run_.probeLost < 0 && probe_->GetState() == KConnectionToProbe::kConnecting)
            run_.probeLost = daemon_->Milliseconds();
    }

    void AfterLink() override
    {
        run_.linkSteps.push_back(daemon_->Milliseconds());
        if (run_.pcGivenUp < 0 && link_->GetStateIndex() != Link::kConnected)
            run_.pcGivenUp = daemon_->Milliseconds();
        ActAsPc();
    }

    // The PC's own messages, after the link's step: each waits for the link's next step. The
    // mute PC sends its last one at the last step before the probe falls silent.
    void ActAsPc()
    {
        const int64_t now = daemon_->Milliseconds();
        if (!PcConnected())
            return;
        if (kind_ == Pc::kScripted) {
            for (; !pcScript_.empty() && run_.start + pcScript_.front().afterStartMs <= now; pcScript_.erase(pcScript_.begin()))
                ApplyToPc(pcScript_.front().line);
        } else if (kind_ == Pc::kAsks && PcLines("lifetick id=").size() == run_.asked.size()) {
            ApplyToPc("send getLifetick");
            run_.asked.push_back(now);
        } else if (kind_ == Pc::kMute && run_.lastMessage < 0 && now + kStep >= run_.unplugged + muteAfterUnplugMs_) {
            ApplyToPc("send getLifetick");
            ApplyToPc("silent");
            run_.lastMessage = now;
        }
    }

    std::size_t CountPcLines(const std::string& prefix) const { return PcLines(prefix).size(); }

    Run run_;
    std::vector<Timed> pcScript_;
    Pc kind_ = Pc::kAnswers;
    int64_t muteAfterUnplugMs_ = 0;
};

// From the first command the probe leaves unanswered, the probe side holds the main loop for
// one exchange at a time, a look for the last one's answer and a wait: the link's steps come
// round between, read the PC's messages and answer them. The probe is still given up after 20
// answer times, and the PC hears of it. A PC that asks for lifeticks has each answered within
// a gap of the link's steps; a PC that only answers the link's requests is kept; a PC that
// answers nothing is given up within its time-out and two gaps of its last message.
TEST_F(PcLinkThroughASilentProbe, ThePcsMessagesAreAnsweredBetweenTheHeldSteps)
{
    const struct {
        Pc kind;
        const char* name;
    } cases[] = {{Pc::kAsks, "a PC that asks"}, {Pc::kAnswers, "a PC that answers"}, {Pc::kMute, "a mute PC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Begin(c.kind));
        ASSERT_TRUE(RunMainLoop()) << ErrorTreeText();
        const int64_t found = FirstPcLine("probeConnected");
        ASSERT_GE(found, 0);
        ASSERT_LT(found, run_.unplugged);

        // The probe side held the loop for one exchange at a time, and gave the probe up when
        // it always did.
        EXPECT_LE(run_.longestHold, kHoldMs);
        EXPECT_GT(run_.probeLost - run_.unplugged, (kAnswerTimesToGiveUp - 2) * kAnswerMs);
        EXPECT_LE(run_.probeLost - run_.unplugged, kAnswerTimesToGiveUp * kAnswerMs);

        if (c.kind == Pc::kMute) {
            // Given up once its time-out has passed since the link's step that read its last
            // message, and within two gaps more (the request and the give-up each wait for a
            // step); here within its time-out and two gaps of sending it, too.
            ASSERT_GE(run_.lastMessage, 0);
            const auto read = std::upper_bound(run_.linkSteps.begin(), run_.linkSteps.end(), run_.lastMessage);
            ASSERT_NE(read, run_.linkSteps.end());
            ASSERT_GE(run_.pcGivenUp, 0);
            EXPECT_GT(run_.pcGivenUp - *read, kTimeoutMs);
            EXPECT_LE(run_.pcGivenUp - *read, kTimeoutMs + 2 * kGapMs);
            EXPECT_LE(run_.pcGivenUp - run_.lastMessage, kTimeoutMs + 2 * kGapMs);
            continue;
        }
        // The PC kept its one session throughout and heard that the probe was lost.
        EXPECT_EQ(-1, run_.pcGivenUp);
        EXPECT_EQ(1u, CountPcLines("connected from"));
        EXPECT_EQ(0u, CountPcLines("closed"));
        const int64_t told = FirstPcLine("probeDisconnected");
        EXPECT_GE(told, run_.probeLost);
        EXPECT_LE(told, run_.probeLost + kLoopPeriodMs);
        if (c.kind == Pc::kAnswers) {
            // Asked once the link had heard nothing for the period, every time.
            EXPECT_GE(CountPcLines("lifetick sent"), static_cast<std::size_t>(kAfterUnplugMs / (kPeriodMs + kGapMs)));
            continue;
        }
        // Every request answered, each within a gap of the link's steps, one a gap while the
        // probe was silent.
        const std::vector<Line> answered = PcLines("lifetick id=");
        ASSERT_GE(answered.size() + 1, run_.asked.size());
        int64_t longest = 0;
        std::size_t whileSilent = 0;
        for (std::size_t k = 0; k < answered.size(); ++k) {
            longest = std::max(longest, answered[k].at - run_.asked[k]);
            whileSilent += answered[k].at > run_.unplugged ? 1 : 0;
        }
        EXPECT_LE(longest, kGapMs);
        EXPECT_GE(whileSilent, static_cast<std::size_t>(kAfterUnplugMs / kGapMs));
    }
}

// What the PC was told succeeded is what the probe shows, through a recovery of the probe. A
// command that only changes a model (a single-colour LED's) is taken at once and carried out
// once the probe answers, also when the probe left the command's first send unanswered; one
// that must reach the probe at once (a colour of the three-coloured LED) while the probe is
// being recovered is refused with an error, and changes nothing: the LED shows what it showed,
// and the commands after it act on that. A colour the LED falls back to by itself after its
// hold time is shown, however the probe answered its first send.
TEST_F(PcLinkThroughASilentProbe, WhatThePcWasToldIsWhatTheProbeShowsThroughARecovery)
{
    const std::string on = "send setFeedbackLed ";
    const std::string activate = "send activateThreeColouredFeedbackLed ";
    const std::string colour = "send setThreeColouredFeedbackLed ";
    struct Case {
        const char* name;
        std::vector<Timed> probe;
        std::vector<Timed> pc;
        std::string shows;     // the probe's LEDs at the end
        std::size_t errors;    // the errors the PC heard
    };
    const Case cases[] = {
        {"the exterior-button LED on, the answer to its first send dropped", {{5000, "probe drop 1 50"}},
         {{5000, on + "1 -1 400 -1"}}, "acquisition=off exterior=on colour=off", 0},
        {"the acquisition LED on, the answer to its first send dropped", {{5000, "probe drop 1 48"}},
         {{5000, on + "0 -1 400 -1"}}, "acquisition=on exterior=off colour=off", 0},
        {"red for its hold time, the answer to green after it dropped", {{6000, "probe drop 1 53"}},
         {{5000, activate + "1"}, {6000, colour + "1"}}, "acquisition=off exterior=off colour=green", 0},
        {"the same, then off", {{6000, "probe drop 1 53"}},
         {{5000, activate + "1"}, {6000, colour + "1"}, {20000, activate + "0"}},
         "acquisition=off exterior=off colour=off", 0},
        {"red refused while the probe is silent, then off", {{5000, "probe unplug"}, {20000, "probe plug"}},
         {{4000, activate + "1"}, {8000, colour + "1"}, {35000, activate + "0"}},
         "acquisition=off exterior=off colour=off", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Begin(Pc::kScripted, c.probe, c.pc, 40000));
        ASSERT_TRUE(RunMainLoop()) << ErrorTreeText();
        EXPECT_EQ(1u, CountPcLines("probeConnected"));
        EXPECT_EQ(0u, CountPcLines("probeDisconnected"));
        EXPECT_EQ(c.errors, CountPcLines("error"));
        const std::string shows = daemon_->Probe().Showing().Text();
        EXPECT_EQ(c.shows, shows.substr(0, shows.find(" beeper=")));
        if (HasFailure())
            return;
    }
}

// A PC whose connection closes while the probe is silent, and which is there to be found again,
// is reached within one gap between the link's steps: the step that finds the connection gone
// asks the configuration service, waits a moment for its answer and connects in the same step,
// where asking at the next step and reading the answer at the one after took three.
TEST_F(PcLinkThroughASilentProbe, APcWhoseConnectionClosesIsReachedAgainWithinAStep)
{
    const int64_t closeAtMs = kUnplugMs + 10000;
    ASSERT_NO_FATAL_FAILURE(
        Begin(Pc::kScripted, {{kUnplugMs, "probe unplug"}}, {{closeAtMs, "close"}}, closeAtMs + 20000, 0, true));
    ASSERT_TRUE(RunMainLoop()) << ErrorTreeText();
    const int64_t closed = FirstPcLine("closed");
    ASSERT_GE(closed, run_.start + closeAtMs);
    const std::vector<Line> connections = PcLines("connected from");
    ASSERT_EQ(2u, connections.size());
    EXPECT_LE(connections[1].at - closed, kGapMs);
    std::printf("reached again %lld ms after its connection closed\n", static_cast<long long>(connections[1].at - closed));
    EXPECT_EQ(2u, CountPcLines("probeConnected"));
}

// A PC that answers nothing is given up once its time-out has passed since the link's step that
// read its last message and its lifetick request has gone unanswered for the time-out less the
// period: the request and the give-up each wait for a step of the link, and the message itself
// waited for one to be read. So it is given up within its time-out and two of the longest gaps
// between the link's steps of the step that read its last message, and three of its sending,
// however long the probe side holds the loop: a hold is two answer times and the step's
// exchanges with the daemon, longer with a daemon slow to answer, and the step that gives the
// probe up carries its end's work as well.
TEST_F(PcLinkThroughASilentProbe, AMutePcIsGivenUpWithinItsTimeOutAndTwoStepsOfTheLink)
{
    const struct {
        const char* name;
        const char* daemon;   // a daemon line from the start, or none
        int64_t muteAfterUnplugMs;
    } cases[] = {
        {"as the probe falls silent", nullptr, 0},
        {"across the probe given up", nullptr, 30000},
        {"as the probe falls silent, the daemon 180 ms late", "late 180 1000000", 0},
        {"across the probe given up, the daemon 180 ms late", "late 180 1000000", 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Timed> lines = {{kUnplugMs, "probe unplug"}};
        if (c.daemon)
            lines.push_back({0, c.daemon});
        ASSERT_NO_FATAL_FAILURE(Begin(Pc::kMute, lines, {}, kUnplugMs + c.muteAfterUnplugMs + 2 * kTimeoutMs,
                                      c.muteAfterUnplugMs));
        ASSERT_TRUE(RunMainLoop()) << ErrorTreeText();
        ASSERT_GE(run_.lastMessage, 0);
        ASSERT_GE(run_.pcGivenUp, 0);
        const auto read = std::upper_bound(run_.linkSteps.begin(), run_.linkSteps.end(), run_.lastMessage);
        ASSERT_NE(read, run_.linkSteps.end());
        int64_t gap = 0;
        for (auto step = read; step != run_.linkSteps.end() && *step <= run_.pcGivenUp; ++step)
            gap = std::max(gap, *step - *(step - 1));
        EXPECT_GT(run_.pcGivenUp - *read, kTimeoutMs);
        EXPECT_LE(run_.pcGivenUp - *read, kTimeoutMs + 2 * gap);
        EXPECT_LE(run_.pcGivenUp - run_.lastMessage, kTimeoutMs + 3 * gap);
        // The PC sees its connection closed by the step that gave it up, not a held step later.
        const int64_t closed = FirstPcLine("closed");
        ASSERT_GE(closed, 0);
        EXPECT_LE(closed - run_.pcGivenUp, kLoopPeriodMs);
        std::printf("%s: given up %lld ms after the step that read its last message, %lld after it was sent; "
                    "the link's steps at most %lld ms apart\n",
                    c.name, static_cast<long long>(run_.pcGivenUp - *read),
                    static_cast<long long>(run_.pcGivenUp - run_.lastMessage), static_cast<long long>(gap));
    }
}

}
