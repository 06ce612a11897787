// What the PC hears of its commands for one item of the probe, and when the probe shows them,
// while that item or another fails: the probe side stepped as the main loop steps it against the
// fake daemon and probe on the daemon's clock (probe_side_steps.h). A command hears "not carried
// out" once, only while the probe does not show what it asks, and never for what the probe
// showed all along; an item failing alone waits, never the items beside it, and a LED that
// fails beside it is paced with it within a stated bound; a short spell of the wireless kit's
// answers is ridden out whatever came before it.

#include "probe/device/KConnectionToProbeStateConnected.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"
#include "probe_side_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

using State = KConnectionToProbeStateConnected;

const int64_t kAnswerMs = KProbeMetaCommunicator::kProbeAnswerMilliseconds;
// An exchange the probe does not take holds the loop for its wait and the recovery's look in the
// next step, two answer times and two steps.
const int64_t kExchangeMs = 2 * kAnswerMs + 2 * (KSondrixMainLoop::kStepPeriodMs + 1);

class ItemBounds : public ProbeSideSteps {
protected:
    using Command = std::function<int(Connection&)>;

    // How many times the link heard the code on top of an error.
    int Notices(int code) const
    {
        const std::vector<int> tops = ErrorTops();
        return static_cast<int>(std::count(tops.begin(), tops.end(), code));
    }
};

// A command for what the probe shows all along hears nothing, also when the item fails around it.
// The acquisition LED is lit and shown. The PC asks for the dark (its send left untaken once) and
// then for the light, which the probe shows: its send only makes sure, and may not go (the
// window holds two of the LED's own exchanges, an earlier hiccup and the dark's: it is paced); or
// it asks for a blink, which the probe takes. Then, while the LED is lit, the PC asks for the dark, which the probe never takes: only
// that dark hears that it is not carried out; so too where the light and the dark are read in
// one step, the dark's untaken send holding the loop before it.
TEST_F(ItemBounds, ACommandForWhatTheProbeShowsAllAlongHearsNothing)
{
    const struct {
        const char* name;
        bool hiccup;       // a lighting left untaken once before
        Command shown;
        bool oneStep;      // the light and the last dark read in one step
    } cases[] = {
        {"the light, the LED paced", true, [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); }, false},
        {"a blink lit ten seconds in twenty", false, [](Connection& c) { return c.SetFeedbackLed(0, -1, 20000, 10000); }, false},
        {"the light and the dark read in one step", false, [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); }, true},
    };
    const Command dark = [](Connection& c) { return c.SetFeedbackLed(0, 0, 400, 150); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(daemon_->Apply(c.hiccup ? "probe drop 1 48" : "probe drop 0 48"));
        EXPECT_EQ(0, connection_->SetFeedbackLed(0, -1, 400, -1)) << ErrorTreeText();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + kExchangeMs + 1000)) << ErrorTreeText();
        ASSERT_TRUE(daemon_->Probe().Showing().acquisitionLed);
        reports_.clear();
        const std::size_t darks = DaemonLines("probe command=49 ").size();
        ASSERT_TRUE(daemon_->Apply("probe drop 1 49"));
        EXPECT_EQ(0, dark(*connection_));
        ASSERT_TRUE(Step()) << ErrorTreeText();
        ASSERT_EQ(1u, DaemonLines("probe command=49 port=1 silent").size());
        EXPECT_EQ(0, c.shown(*connection_));
        if (!c.oneStep) {
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 4000)) << ErrorTreeText();
            ASSERT_EQ(darks + 1, DaemonLines("probe command=49 ").size());
            ASSERT_TRUE(daemon_->Probe().Showing().acquisitionLed);
            EXPECT_EQ(std::vector<int>(), ErrorTops());
        }
        ASSERT_TRUE(daemon_->Apply("probe mute 49"));
        EXPECT_EQ(0, dark(*connection_));
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 60000)) << ErrorTreeText();
        ASSERT_TRUE(daemon_->Probe().Showing().acquisitionLed);
        EXPECT_EQ(std::vector<int>({State::kErrorAcquisitionLedWaits}), ErrorTops());
    }
}

// Ten minutes out of the wireless kit's reach cost the PC no flood of notices. The acquisition
// LED's lighting is never taken (the probe shows dark, and the PC heard so once); then the kit
// answers for the probe for ten minutes while the PC switches the LED every 2 s, 300 commands,
// and the probe answers again. The PC hears once that the last command, a lighting, is not
// carried out, and nothing of those before it: the darks the probe showed all along, and the
// lightings each replaced by a dark before the LED had a turn.
TEST_F(ItemBounds, TenMinutesOutOfTheKitsReachCostNoFloodOfNotices)
{
    Start({"probe mute 48"});
    EXPECT_EQ(0, connection_->SetFeedbackLed(0, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 20000)) << ErrorTreeText();
    ASSERT_EQ(std::vector<int>({State::kErrorAcquisitionLedWaits}), ErrorTops());
    reports_.clear();
    ASSERT_TRUE(daemon_->Apply("probe wireless down"));
    const int64_t begun = daemon_->Milliseconds();
    int lightings = 0;
    bool on = true;
    for (int64_t next = begun; daemon_->Milliseconds() < begun + 600000;) {
        for (; next <= daemon_->Milliseconds(); next += 2000) {
            on = !on;
            lightings += on;
            EXPECT_EQ(0, connection_->SetFeedbackLed(0, on ? -1 : 0, 400, -1)) << ErrorTreeText();
        }
        ASSERT_TRUE(Step()) << ErrorTreeText();
    }
    ASSERT_EQ(150, lightings);
    ASSERT_TRUE(daemon_->Apply("probe wireless up"));
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 120000)) << ErrorTreeText();
    EXPECT_FALSE(daemon_->Probe().Showing().acquisitionLed);
    EXPECT_EQ(std::vector<int>({State::kErrorAcquisitionLedWaits}), ErrorTops()) << "the last command, a lighting";
}

// A colour request over before the three-coloured LED's turn is told once. The probe never
// takes red, and the PC asks for it until the probe left two or three of its sends untaken: the
// LED is paced (its next try 18 s after the second, the window holding two of its own
// exchanges), or waits 30 s after the third. Either way it cannot send now: the PC asks for
// orange, held a second, which the LED takes and which is over by the LED's next try, the LED
// fallen back to green, which the probe shows all along. The PC hears once that orange is not
// carried out, whether the LED's turn comes a step after the request or after another item's
// untaken send held the loop just before it (that item, its lighting paced beside the LED's
// exchanges, may hear of its own); orange is never sent.
TEST_F(ItemBounds, AColourOverBeforeItsTurnIsToldOnce)
{
    const std::string untakenRed = "probe command=52 port=1 silent";
    for (const std::size_t reds : {std::size_t {2}, std::size_t {3}}) {
        for (const bool heldBefore : {true, false}) {
            SCOPED_TRACE(std::to_string(reds) + " reds untaken, "
                         + (heldBefore ? "another item's untaken send held the loop just before" : "the LED's turn a step after"));
            Start({"probe mute 52"});
            EXPECT_EQ(0, connection_->ActivateThreeColouredFeedbackLed(true)) << ErrorTreeText();
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000)) << ErrorTreeText();
            // Red renewed within its hold, so that the LED still wants it at its paced try.
            for (const int64_t until = daemon_->Milliseconds() + 60000;
                 DaemonLines(untakenRed).size() < reds && daemon_->Milliseconds() < until;) {
                connection_->SetThreeColouredFeedbackLed(1);
                ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 500)) << ErrorTreeText();
            }
            ASSERT_EQ(reds, DaemonLines(untakenRed).size());
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + kExchangeMs)) << ErrorTreeText();
            ASSERT_EQ(reds, DaemonLines(untakenRed).size());
            ASSERT_EQ("green", daemon_->Probe().Showing().colour);
            reports_.clear();
            if (heldBefore) {
                ASSERT_TRUE(daemon_->Apply("probe drop 1 50"));
                EXPECT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
                ASSERT_TRUE(Step()) << ErrorTreeText();
                ASSERT_EQ(1u, DaemonLines("probe command=50 port=1 silent").size());
            }
            EXPECT_EQ(0, connection_->SetThreeColouredFeedbackLed(0)) << ErrorTreeText();
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 10000)) << ErrorTreeText();
            EXPECT_EQ("green", daemon_->Probe().Showing().colour);
            EXPECT_EQ(1, Notices(State::kErrorThreeColouredLedWaits));
            EXPECT_TRUE(DaemonLines("probe command=54 ").empty());
            if (HasFailure())
                return;
        }
    }
}

// A short spell of the wireless kit's answers is ridden out whatever came before it. The LED is
// lit; the kit answered its dark once, and the PC asked for the light again, which the probe
// showed; 10 s or 10 minutes later the kit answers the LED's dark three times (0.15 s): the
// probe shows the dark within four steps of the PC's asking, and the PC hears nothing.
TEST_F(ItemBounds, AShortKitSpellIsRiddenOutWhateverCameBefore)
{
    const Command light = [](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); };
    const Command dark = [](Connection& c) { return c.SetFeedbackLed(0, 0, 400, 150); };
    for (const int64_t afterMs : {int64_t {10000}, int64_t {600000}}) {
        SCOPED_TRACE(std::to_string(afterMs / 1000) + " s after an earlier spell");
        Start();
        EXPECT_EQ(0, light(*connection_)) << ErrorTreeText();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000)) << ErrorTreeText();
        ASSERT_TRUE(daemon_->Apply("probe wireless down 1 49"));
        EXPECT_EQ(0, dark(*connection_)) << ErrorTreeText();
        ASSERT_TRUE(Step()) << ErrorTreeText();
        ASSERT_EQ(1u, DaemonLines("probe command=49 port=1 answer= status=224").size());
        EXPECT_EQ(0, light(*connection_)) << ErrorTreeText();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + afterMs)) << ErrorTreeText();
        ASSERT_TRUE(daemon_->Probe().Showing().acquisitionLed);
        reports_.clear();
        ASSERT_TRUE(daemon_->Apply("probe wireless down 3 49"));
        EXPECT_EQ(0, dark(*connection_)) << ErrorTreeText();
        const int64_t asked = daemon_->Milliseconds();
        ASSERT_TRUE(StepsUntil(asked + 60000)) << ErrorTreeText();
        const int64_t shown = ShownFrom(asked, "acquisition=off");
        EXPECT_GE(shown, 0);
        EXPECT_LE(shown - asked, 4 * kStep);
        for (const Report& report : reports_)
            EXPECT_EQ(std::string::npos, report.call.find("OnError()")) << report.call;
    }
}

// A command whose send the wireless kit answered did not reach the probe, however lone that
// failure: replaced by one the probe shows all along, it is told. The kit answers the exterior-
// button LED's lighting, and again after another item's untaken send held the loop (past the
// spell's first second: a failure); the PC then asks for the dark, which the probe shows: it
// hears once that the lighting is not carried out.
TEST_F(ItemBounds, ACommandTheKitAnsweredIsToldWhenReplaced)
{
    Start();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
    reports_.clear();
    const std::string answered = "probe command=50 port=1 answer= status=224";
    ASSERT_TRUE(daemon_->Apply("probe wireless down 2 50"));
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(Step()) << ErrorTreeText();
    ASSERT_EQ(1u, DaemonLines(answered).size());
    ASSERT_TRUE(daemon_->Apply("probe drop 1 48"));
    EXPECT_EQ(0, connection_->SetFeedbackLed(0, -1, 400, -1)) << ErrorTreeText();
    const int64_t until = daemon_->Milliseconds() + 3 * kExchangeMs;
    while (DaemonLines(answered).size() < 2 && daemon_->Milliseconds() < until)
        ASSERT_TRUE(Step()) << ErrorTreeText();
    ASSERT_EQ(2u, DaemonLines(answered).size());
    ASSERT_EQ(1u, DaemonLines("probe command=48 port=1 silent").size());
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, 0, 400, 150)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 30000)) << ErrorTreeText();
    EXPECT_FALSE(daemon_->Probe().Showing().exteriorLed);
    EXPECT_EQ(1, Notices(State::kErrorExteriorButtonLedWaits));
}

// The beeper's tone is not held back by an item that starts failing beside it: the exterior-
// button LED's lighting, or the beeper's own volume, neither of which the probe takes from then
// on. The PC asks for a tone as that item fails for the first time (the LED's untaken send held
// the step before; the volume failed at once, the probe having the volume set before, which the
// beeper then makes sure of): the tone sounds within the one held exchange that failure costs
// (5.1 s), and a 5 s tone sounds and ends, the PC hearing nothing of it.
TEST_F(ItemBounds, TheBeeperIsNotHeldBackByAnItemFailingBesideIt)
{
    const struct {
        const char* name;
        std::vector<std::string> lines;   // from the moment the item starts failing
        Command before;                   // the PC's, taken before
        Command fails;                    // the PC's, the item's first failure
    } items[] = {
        {"the exterior-button LED's lighting", {"probe mute 50"}, {}, [](Connection& c) { return c.SetFeedbackLed(1, -1, 400, -1); }},
        {"the beeper's volume", {"probe mute 44", "probe mute 45"}, [](Connection& c) { return c.SetSettings(2, 1500, 1000, 0, 5); },
         [](Connection& c) { return c.SetSettings(1, 1500, 1000, 0, 5); }},
    };
    for (const auto& item : items) {
        for (const int toneMs : {20000, 5000}) {
            SCOPED_TRACE(std::string(item.name) + ", a tone of " + std::to_string(toneMs / 1000) + " s");
            Start();
            if (item.before) {
                EXPECT_EQ(0, item.before(*connection_)) << ErrorTreeText();
            }
            ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000)) << ErrorTreeText();
            for (const std::string& line : item.lines)
                ASSERT_TRUE(daemon_->Apply(line));
            reports_.clear();
            // The PC's command fails at once and hears so, or its send holds the step.
            if (item.fails(*connection_) == 0) {
                ASSERT_TRUE(Step()) << ErrorTreeText();
            }
            EXPECT_EQ(0, connection_->SetBeeper(toneMs, {{1000, toneMs}})) << ErrorTreeText();
            const int64_t asked = daemon_->Milliseconds();
            ASSERT_TRUE(StepsUntil(asked + 60000)) << ErrorTreeText();
            const int64_t sounded = ShownFrom(asked, "beeper=on");
            EXPECT_GE(sounded, 0);
            EXPECT_LE(sounded - asked, kExchangeMs);
            // The tone's time runs from the PC's asking.
            const int64_t silent = ShownFrom(sounded, "beeper=off");
            EXPECT_GE(silent, asked + toneMs);
            EXPECT_LE(silent, asked + toneMs + 2 * kExchangeMs);
            const std::vector<int> tops = ErrorTops();
            EXPECT_EQ(0, std::count(tops.begin(), tops.end(), State::kErrorBeeperWaits));
        }
    }
}

// A LED after a hiccup beside an item that never works is paced with it, and still shows what
// the PC asks within the guide's 75 s. The PC switches the exterior-button LED every 3 s (its
// first command at moments spread over the acquisition LED's first failures), and the probe
// leaves the LED's first send untaken; beside it the probe never takes the acquisition LED's
// lighting, for five minutes. The window holds exchanges of both, so the LED tries at most once
// in 9 s for each exchange held, and not at all while the window holds five (the acquisition
// LED's first four and the LED's own): the LED's first taken send comes at most 48.1 s after
// the PC's first command, then its taken sends at most 45.0 s apart. The PC hears "not carried
// out" for no more of its commands than the probe never showed.
TEST_F(ItemBounds, ALedAfterAHiccupBesideAnItemNeverTakenIsPacedWithIt)
{
    const int64_t everyMs = 3000;
    const int64_t runMs = 300000;
    const int64_t guideMs = 75000;
    int64_t firstWorst = 0;
    int64_t apartWorst = 0;
    for (const int64_t offsetMs : {0, 1000, 2000, 2500, 4000, 12000}) {
        SCOPED_TRACE("the LED's first command " + std::to_string(offsetMs) + " ms after the acquisition LED's");
        Start({"probe mute 48"});
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
        ASSERT_TRUE(daemon_->Apply("probe drop 1 50"));
        reports_.clear();
        EXPECT_EQ(0, connection_->SetFeedbackLed(0, -1, 400, -1)) << ErrorTreeText();
        const int64_t begun = daemon_->Milliseconds();
        std::vector<std::pair<int64_t, bool>> asked;
        bool on = false;
        for (int64_t next = begun + offsetMs; daemon_->Milliseconds() < begun + runMs;) {
            for (; next <= daemon_->Milliseconds(); next += everyMs) {
                on = !on;
                asked.push_back({daemon_->Milliseconds(), on});
                EXPECT_EQ(0, connection_->SetFeedbackLed(1, on ? -1 : 0, 400, -1)) << ErrorTreeText();
            }
            ASSERT_TRUE(Step()) << ErrorTreeText();
        }
        ASSERT_EQ(1u, DaemonLines("probe command=50 port=1 silent").size());
        // The taken sends of the LED from its first command on, and the end of the run.
        std::vector<int64_t> taken = {asked.front().first};
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=5")) {
            const bool ofLed = line.text.rfind("probe command=50 ", 0) == 0 || line.text.rfind("probe command=51 ", 0) == 0;
            if (ofLed && line.at >= asked.front().first && line.text.find(" silent") == std::string::npos)
                taken.push_back(line.at);
        }
        taken.push_back(daemon_->Milliseconds());
        ASSERT_GE(taken.size(), 3u);
        firstWorst = std::max(firstWorst, taken[1] - taken[0]);
        for (std::size_t k = 1; k < taken.size(); ++k) {
            EXPECT_LE(taken[k] - taken[k - 1], guideMs) << "no send of the LED taken from " << taken[k - 1] - begun;
            if (k > 1)
                apartWorst = std::max(apartWorst, taken[k] - taken[k - 1]);
        }
        int unshown = 0;
        for (std::size_t k = 0; k < asked.size(); ++k) {
            const int64_t shown = ShownFrom(asked[k].first, asked[k].second ? "exterior=on" : "exterior=off");
            unshown += shown < 0 || (k + 1 < asked.size() && shown > asked[k + 1].first);
        }
        EXPECT_LE(Notices(State::kErrorExteriorButtonLedWaits), unshown);
        if (HasFailure())
            return;
    }
    std::printf("the LED's first send taken at the latest %lld ms after the PC's first command, then taken sends at most %lld "
                "ms apart\n",
                static_cast<long long>(firstWorst), static_cast<long long>(apartWorst));
}

// Every command renewed for an item the probe never takes is told once. The PC renews, every 2, 3
// or 5 s, a beep sequence whose silences the probe never takes; or, every 2 s, commands for two
// items the probe never takes (the acquisition LED's lighting beside the three-coloured LED's
// red, or beside a volume). It stops renewing 20 s before the end, time for its last commands to
// hear: each command that failed at once heard its own error, and every other hears once that it
// is not carried out, with its item's code.
TEST_F(ItemBounds, EveryCommandRenewedIsToldOnce)
{
    struct Renewed {
        Command command;
        int code;   // what it hears when it does not fail at once
    };
    const Renewed sequence = {[](Connection& c) { return c.SetBeeper(-1, {{1000, 300}, {0, 200}}); }, State::kErrorBeeperWaits};
    const Renewed lighting = {[](Connection& c) { return c.SetFeedbackLed(0, -1, 400, -1); }, State::kErrorAcquisitionLedWaits};
    const Renewed red = {[](Connection& c) { return c.SetThreeColouredFeedbackLed(1); }, State::kErrorThreeColouredLedWaits};
    const Renewed volume = {[](Connection& c) { return c.SetSettings(1, 1500, 1000, 0, 5); }, State::kErrorVolumeWaits};
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Renewed> renewed;
        int64_t everyMs;
    } cases[] = {
        {"a beep sequence every 2 s", {"probe mute 41"}, {sequence}, 2000},
        {"a beep sequence every 3 s", {"probe mute 41"}, {sequence}, 3000},
        {"a beep sequence every 5 s", {"probe mute 41"}, {sequence}, 5000},
        {"a LED and the colour every 2 s", {"probe mute 48", "probe mute 52"}, {lighting, red}, 2000},
        {"a LED and the volume every 2 s", {"probe mute 48", "probe mute 44"}, {lighting, volume}, 2000},
    };
    const int64_t runMs = 90000;
    const int64_t lastHearsMs = 20000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        EXPECT_EQ(0, connection_->ActivateThreeColouredFeedbackLed(true)) << ErrorTreeText();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1500)) << ErrorTreeText();
        for (const std::string& line : c.lines)
            ASSERT_TRUE(daemon_->Apply(line));
        reports_.clear();
        const int64_t begun = daemon_->Milliseconds();
        std::vector<int> commands(c.renewed.size());
        std::vector<int> failed(c.renewed.size());
        for (int64_t next = begun; daemon_->Milliseconds() < begun + runMs;) {
            for (; next <= daemon_->Milliseconds() && next < begun + runMs - lastHearsMs; next += c.everyMs)
                for (std::size_t k = 0; k < c.renewed.size(); ++k) {
                    ++commands[k];
                    failed[k] += c.renewed[k].command(*connection_) != 0;
                }
            ASSERT_TRUE(Step()) << ErrorTreeText();
        }
        for (std::size_t k = 0; k < c.renewed.size(); ++k)
            EXPECT_EQ(commands[k], failed[k] + Notices(c.renewed[k].code)) << "failed at once " << failed[k];
        EXPECT_EQ(ErrorTops().size(), static_cast<std::size_t>(std::accumulate(commands.begin(), commands.end(), 0)
                                                               - std::accumulate(failed.begin(), failed.end(), 0)));
    }
}

// An item tried lately goes after the items whose last try lies further back. The acquisition
// LED's lighting was left untaken once and then taken, sent again; the PC asks for its dark, which
// the probe leaves untaken, and for the exterior-button LED's light in the same step: the
// exterior-button LED, last tried in its connect blink, is lit at that step, not after the dark's
// held exchange (the models' fixed order would put the acquisition LED first).
TEST_F(ItemBounds, AnItemAfterAHiccupGoesAfterTheItemsThatWork)
{
    Start();
    ASSERT_TRUE(daemon_->Apply("probe drop 1 48"));
    EXPECT_EQ(0, connection_->SetFeedbackLed(0, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + kExchangeMs + 1000)) << ErrorTreeText();
    ASSERT_TRUE(daemon_->Probe().Showing().acquisitionLed);
    ASSERT_TRUE(daemon_->Apply("probe drop 1 49"));
    EXPECT_EQ(0, connection_->SetFeedbackLed(0, 0, 400, 150)) << ErrorTreeText();
    EXPECT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
    const int64_t asked = daemon_->Milliseconds();
    ASSERT_TRUE(StepsUntil(asked + 2 * kExchangeMs)) << ErrorTreeText();
    ASSERT_EQ(1u, DaemonLines("probe command=49 port=1 silent").size());
    const int64_t lit = ShownFrom(asked, "exterior=on");
    EXPECT_GE(lit, 0);
    EXPECT_LE(lit - asked, kStep);
}

// What the wireless kit answered for the probe, the probe did not take: it goes on showing what
// it showed, and that is not sent again. The three-coloured LED is green, and the volume 2; the
// kit answers the PC's orange, or its volume 1, which fails at once: neither green nor the volume
// 2 is sent again.
TEST_F(ItemBounds, WhatTheKitAnsweredLeavesWhatTheProbeShowsKnown)
{
    const struct {
        const char* name;
        Command before;
        std::string answered;   // the command the kit answers
        Command command;
        std::string shown;      // the command for what the probe shows
    } cases[] = {
        {"orange", [](Connection& c) { return c.ActivateThreeColouredFeedbackLed(true); }, "54",
         [](Connection& c) { return c.SetThreeColouredFeedbackLed(0); }, "53"},
        {"a volume", [](Connection& c) { return c.SetSettings(2, 1500, 1000, 0, 5); }, "44",
         [](Connection& c) { return c.SetSettings(1, 1500, 1000, 0, 5); }, "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        EXPECT_EQ(0, c.before(*connection_)) << ErrorTreeText();
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 1000)) << ErrorTreeText();
        const std::size_t sent = DaemonLines("probe command=" + c.shown + " ").size();
        ASSERT_TRUE(daemon_->Apply("probe wireless down 1 " + c.answered));
        EXPECT_NE(0, c.command(*connection_));
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 10000)) << ErrorTreeText();
        EXPECT_EQ(1u, DaemonLines("probe command=" + c.answered + " port=1 answer= status=224").size());
        EXPECT_EQ(sent, DaemonLines("probe command=" + c.shown + " ").size()) << "sent again, which the probe showed";
    }
}

}

namespace {

// The line keeps its order through the models. The tip's and the first temperature sensor's
// readings are left untaken until the window holds five exchanges, and taken again from then on.
// The PC asks for the exterior-button LED's light while the window is full, and 15 s before the
// first exchange leaves it for the acquisition LED's light; the acquisition LED's last try lies
// further back (at the identification; the other's at its connect blink). The first of the two
// LEDs' sends once the window has room is left untaken, and so takes the window's last place:
// it is the exterior-button LED's, which waited longest, and the acquisition LED is not sent. So
// too where the exterior-button LED's wish went meanwhile (the PC asked for its dark, which the
// probe shows) and came back in the very step in which the window freed: its wait lasts from its
// first send that could not go until its next try.
TEST_F(ItemBounds, AnItemThatCouldNotGoWaitsInLineUntilItsNextTry)
{
    const auto silent = [this] {
        std::vector<int64_t> at;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command="))
            if (line.text.find(" silent") != std::string::npos)
                at.push_back(line.at);
        return at;
    };
    // The sends of the command from the moment on, and those of them left untaken.
    const auto sent = [this](const std::string& command, int64_t from, bool untaken) {
        return std::count_if(daemon_->Lines().begin(), daemon_->Lines().end(), [&](const ClockedDaemon::Line& line) {
            return line.at >= from && line.text.rfind("probe command=" + command + " ", 0) == 0
                   && (!untaken || line.text.find(" silent") != std::string::npos);
        });
    };
    for (const bool comesAndGoes : {false, true}) {
        SCOPED_TRACE(comesAndGoes ? "the exterior-button LED's wish gone meanwhile" : "the exterior-button LED's wish all along");
        Start({"probe mute 26"});
        ASSERT_TRUE(daemon_->Apply("probe mute 34"));
        const int64_t begun = daemon_->Milliseconds();
        while (silent().size() < static_cast<std::size_t>(KProbeLoopBound::kMostHeld) && daemon_->Milliseconds() < begun + 80000)
            ASSERT_TRUE(Step()) << ErrorTreeText();
        ASSERT_EQ(static_cast<std::size_t>(KProbeLoopBound::kMostHeld), silent().size());
        ASSERT_TRUE(daemon_->Apply("probe unmute 34"));
        ASSERT_TRUE(daemon_->Apply("probe unmute 26"));
        const int64_t frees = silent().front() + KProbeLoopBound::kWindowMs;
        ASSERT_GT(frees - daemon_->Milliseconds(), KProbeLoopBound::kFirstUntilMs + 5000);
        EXPECT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
        // Past the held step, and a turn of the LED's.
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 2 * kExchangeMs)) << ErrorTreeText();
        if (comesAndGoes) {
            EXPECT_EQ(0, connection_->SetFeedbackLed(1, 0, 400, 150)) << ErrorTreeText();
        }
        ASSERT_TRUE(StepsUntil(frees - 15000)) << ErrorTreeText();
        EXPECT_EQ(0, connection_->SetFeedbackLed(0, -1, 400, -1)) << ErrorTreeText();
        while (NextStep() < frees)
            ASSERT_TRUE(Step()) << ErrorTreeText();
        ASSERT_EQ(static_cast<std::size_t>(KProbeLoopBound::kMostHeld), silent().size());
        ASSERT_EQ(0, sent("50", begun, false) + sent("48", begun, false));
        if (comesAndGoes) {
            EXPECT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
        }
        ASSERT_TRUE(daemon_->Apply("probe drop 1 48 50"));
        ASSERT_TRUE(StepsUntil(frees + 3000)) << ErrorTreeText();
        EXPECT_EQ(1, sent("50", begun, true)) << "the exterior-button LED did not go first";
        EXPECT_EQ(0, sent("48", begun, false)) << "the acquisition LED went";
        if (HasFailure())
            return;
    }
}

}

namespace {

// A colour the probe shows all along hears nothing, whatever the LED's state went through. Two
// other items' sends left untaken pace every item; the PC asks for orange, which the probe takes,
// and then red, held a second, whose send waits for the pace: the LED is red, the probe orange.
// In the step after red's hold ran out, another item's send goes first and is left untaken, so
// that the LED's fall-back to green is refused at once (the recovery is under way) and the LED
// stays red. Orange asked again then is what the probe shows: it hears nothing, also when the LED
// falls back to green after it.
TEST_F(ItemBounds, AColourTheProbeShowsAllAlongHearsNothing)
{
    Start();
    const int64_t begun = daemon_->Milliseconds();
    ASSERT_EQ(0, connection_->ActivateThreeColouredFeedbackLed(true)) << ErrorTreeText();
    ASSERT_EQ(0, connection_->SetSettings(1, 500, 1000, 1000, 2)) << ErrorTreeText();
    ASSERT_TRUE(daemon_->Apply("probe drop 1 48"));
    ASSERT_EQ(0, connection_->SetFeedbackLed(0, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(begun + 12000)) << ErrorTreeText();
    ASSERT_TRUE(daemon_->Apply("probe drop 1 50"));
    ASSERT_EQ(0, connection_->SetFeedbackLed(1, -1, 400, -1)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(begun + 40000)) << ErrorTreeText();
    const std::vector<ClockedDaemon::Line> first = daemon_->LinesStartingWith("probe command=48 port=1 silent");
    ASSERT_EQ(1u, first.size());
    ASSERT_TRUE(StepsUntil(first.front().at + 72500)) << ErrorTreeText();

    const int64_t orange = daemon_->Milliseconds();
    ASSERT_EQ(0, connection_->SetThreeColouredFeedbackLed(KProbeThreeColouredFeedbackLed::kRequestOrange)) << ErrorTreeText();
    ASSERT_EQ("orange", daemon_->Probe().Showing().colour);
    ASSERT_TRUE(StepsUntil(orange + 16000)) << ErrorTreeText();
    ASSERT_EQ(0, connection_->SetThreeColouredFeedbackLed(KProbeThreeColouredFeedbackLed::kRequestRed)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(orange + 16500)) << ErrorTreeText();
    ASSERT_EQ("orange", daemon_->Probe().Showing().colour) << "red went out";
    ASSERT_TRUE(daemon_->Apply("probe drop 1 49"));
    ASSERT_EQ(0, connection_->SetFeedbackLed(0, 0, 400, 150)) << ErrorTreeText();
    ASSERT_TRUE(Step()) << ErrorTreeText();
    ASSERT_EQ(1u, DaemonLines("probe command=49 port=1 silent").size());
    const int64_t again = daemon_->Milliseconds();
    reports_.clear();
    ASSERT_EQ(0, connection_->SetThreeColouredFeedbackLed(KProbeThreeColouredFeedbackLed::kRequestOrange)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntil(again + 8000)) << ErrorTreeText();
    const int64_t green = ShownFrom(again, "colour=green");
    ASSERT_GE(green, 0);
    ASSERT_TRUE(ShownAllAlong(orange + 100, green - 1, "colour=orange"));
    EXPECT_EQ(0, Notices(State::kErrorThreeColouredLedWaits)) << "the orange the probe showed all along heard it was not carried out";
}

}
