// An item the probe never takes, through Sondrix's main loop over the real probe side and link on
// the clock of the fake daemon (clocked_sondrix.h), for each of the probe's commands and readings:
// the PC sends its command for the item and renews it every 2, 3, 5, 8 or 12 s or never, asks
// for a lifetick every second, and the probe's button 0 is clicked for 300 ms every 7 s, for 90 s.
// Judged by figures of the test's own: after the first 20 s of the fault no minute holds the
// loop for more than 10 s; 8 of the 12 clicks at least reach the PC; every lifetick request is
// answered within one gap between the link's steps; and the PC hears of each of its commands
// that is not carried out, once. Without renewals the loop is held for three exchanges at first,
// and nothing of the item is sent for 30 s after them.

#include "clocked_sondrix.h"
#include "error_tree_text.h"
#include "long_spans.h"
#include "probe/held_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// How long the run lasts from the fault on, and the fault's first stretch, which may hold the loop
// for its three first exchanges (an answer time, the recovery's look in the next step, and the
// loop's period, each).
const int64_t kRunMs = 90000;
const int64_t kFirstMs = 20000;
const int64_t kExchangeMs = 2 * 2500 + 2 * 51;
// At most so much of the loop held in any minute after the first stretch.
const int64_t kMostHeldInAMinuteMs = 10000;
// How long after the first three exchanges nothing of an item the PC did not ask again is sent.
const int64_t kQuietAfterMs = 30000;
// A lifetick request is answered within one gap between the link's steps.
const int64_t kGapMs = 5200;
// The clicks of button 0, and how many of them reach the PC at least.
const int kClicks = 12;
const int64_t kClickEveryMs = 7000;
const int64_t kClickMs = 300;
const int kClicksReaching = 8;

// A command of the probe's, what the PC sends first so that it means something, and the PC's
// command that sends it (none: the probe process reads it by itself).
struct Item {
    const char* command;
    std::vector<std::string> setup;
    std::string pc;
};

const Item kItems[] = {
    {"48", {}, "setFeedbackLed 0 -1 400 -1"},
    {"49", {"setFeedbackLed 0 -1 400 -1"}, "setFeedbackLed 0 0 400 150"},
    {"50", {}, "setFeedbackLed 1 -1 400 -1"},
    {"51", {"setFeedbackLed 1 -1 400 -1"}, "setFeedbackLed 1 0 400 150"},
    {"52", {"activateThreeColouredFeedbackLed 1"}, "setThreeColouredFeedbackLed 1"},
    {"53", {}, "activateThreeColouredFeedbackLed 1"},
    {"54", {"activateThreeColouredFeedbackLed 1"}, "setThreeColouredFeedbackLed 0"},
    {"55", {"activateThreeColouredFeedbackLed 1"}, "activateThreeColouredFeedbackLed 0"},
    {"40", {}, "setBeeper -1 1000 200 2000 200"},
    {"41", {}, "setBeeper 400 1000 200"},
    {"42", {}, "setBeeper 400 1000 200"},
    {"43", {}, "setSettings 0 500 1000 1000 2 10000 20000"},
    {"44", {}, "setSettings 1 500 1000 1000 2 10000 20000"},
    {"45", {}, "setSettings 2 500 1000 1000 2 10000 20000"},
    {"34", {}, ""},
    {"26", {}, ""},
};

// How often the PC renews its command; 0: it sends it once.
const int64_t kRenewals[] = {0, 2000, 3000, 5000, 8000, 12000};

class AnItemTheProbeNeverTakes : public ClockedSondrix {
protected:
    void Run(const Item& item, int64_t renewMs)
    {
        item_ = &item;
        renewMs_ = renewMs;
        steps_.clear();
        commands_ = 0;
        start_ = -1;
        ASSERT_NO_FATAL_FAILURE(Begin({}, false));
        ASSERT_TRUE(RunMainLoop([this] { return !PcLines("probeConnected").empty(); })) << ErrorTreeText();
        const int64_t told = daemon_->Milliseconds();
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= told + 2000; })) << ErrorTreeText();
        for (const std::string& line : item.setup) {
            ApplyToPc("send " + line);
            const int64_t sent = daemon_->Milliseconds();
            ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= sent + 1000; })) << ErrorTreeText();
        }
        ASSERT_EQ(0u, PcLines("error ").size()) << "the setup failed";
        ASSERT_TRUE(daemon_->Apply(std::string("probe mute ") + item.command));
        start_ = daemon_->Milliseconds();
        shownFrom_ = start_;
        nextRenewal_ = start_;
        nextLifetick_ = start_;
        for (int k = 0; k < kClicks; ++k) {
            daemon_->ApplyAt(start_ + 1000 + kClickEveryMs * k, "probe press 0");
            daemon_->ApplyAt(start_ + 1000 + kClickEveryMs * k + kClickMs, "probe release 0");
        }
        probeSideEnd_ = daemon_->Milliseconds();
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= start_ + kRunMs; })) << ErrorTreeText();
    }

    void AfterProbeSide(int64_t begun) override
    {
        probeSideEnd_ = daemon_->Milliseconds();
        if (start_ >= 0)
            steps_.push_back({begun, probeSideEnd_ - begun});
    }

    // The PC's messages wait for the link's next step.
    void AfterLink() override
    {
        if (start_ < 0)
            return;
        const int64_t now = daemon_->Milliseconds();
        steps_.push_back({probeSideEnd_, now - probeSideEnd_});
        for (; !item_->pc.empty() && nextRenewal_ <= now && (renewMs_ > 0 || commands_ == 0); nextRenewal_ += renewMs_) {
            ApplyToPc("send " + item_->pc);
            ++commands_;
        }
        for (; nextLifetick_ <= now; nextLifetick_ += 1000)
            ApplyToPc("send getLifetick");
    }

    // The untaken sends of the item's command, from the first.
    std::vector<int64_t> Sends() const
    {
        std::vector<int64_t> sends;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith(std::string("probe command=") + item_->command + " "))
            if (!sends.empty() || line.text.find(" silent") != std::string::npos)
                sends.push_back(line.at);
        return sends;
    }

    void Check()
    {
        const std::vector<int64_t> sends = Sends();
        // A command that had to reach the probe at once and failed was not carried out, and is
        // not sent again: the PC may send it again.
        ASSERT_FALSE(sends.empty());
        const int64_t fault = sends.front();
        const int64_t most = heldsteps::MostHeldInAMinute(steps_, fault + kFirstMs, start_ + kRunMs);
        EXPECT_LE(most, kMostHeldInAMinuteMs);
        mostHeld_ = std::max(mostHeld_, most);
        firstHeld_ = std::max(firstHeld_, heldsteps::HeldWithin(steps_, fault, fault + kFirstMs));
        if (renewMs_ == 0 && sends.size() >= 3) {
            EXPECT_LE(heldsteps::HeldWithin(steps_, fault, fault + kFirstMs), 3 * kExchangeMs);
            const int64_t third = sends[2] + kExchangeMs;
            EXPECT_TRUE(std::none_of(sends.begin(), sends.end(), [&](int64_t at) { return at > third && at < third + kQuietAfterMs; }));
        }
        // The clicks.
        const std::vector<Line> events = PcLines("buttonEvent ");
        int reached = 0;
        for (int k = 0; k < kClicks; ++k) {
            const int64_t click = start_ + 1000 + kClickEveryMs * k;
            reached += std::any_of(events.begin(), events.end(), [&](const Line& line) {
                return line.at >= click && line.at <= click + kClickMs + kGapMs
                       && line.text.find(" button=0 event=0") != std::string::npos;
            });
        }
        EXPECT_GE(reached, kClicksReaching);
        fewestClicks_ = std::min(fewestClicks_, reached);
        // Every lifetick request answered in time, in order.
        const std::vector<Line> asked = PcLines("sent getLifetick");
        const std::vector<Line> answered = PcLines("lifetick ");
        ASSERT_GE(answered.size() + 1, asked.size());
        for (std::size_t k = 0; k + 1 < asked.size(); ++k) {
            EXPECT_LE(answered[k].at - asked[k].at, kGapMs) << "the request sent at " << asked[k].at - start_;
            longestLifetick_ = std::max(longestLifetick_, answered[k].at - asked[k].at);
        }
        // Each of the PC's commands is told once that it is not carried out: the item's code, or
        // the command's own failure where it had to reach the probe at once. The last ones may be
        // waiting for the item's first failures.
        const int64_t told = static_cast<int64_t>(PcLines("error ").size());
        EXPECT_LE(told, commands_);
        EXPECT_GE(told, commands_ - (renewMs_ == 0 ? 0 : 3 * kExchangeMs / renewMs_ + 1));
    }

    const Item* item_ = nullptr;
    int64_t renewMs_ = 0;
    int64_t start_ = -1;
    int64_t nextRenewal_ = 0;
    int64_t nextLifetick_ = 0;
    int64_t probeSideEnd_ = 0;
    int64_t commands_ = 0;
    heldsteps::Steps steps_;
    // Over all runs.
    int64_t mostHeld_ = 0;
    int64_t firstHeld_ = 0;
    int fewestClicks_ = kClicks;
    int64_t longestLifetick_ = 0;
};

TEST_F(AnItemTheProbeNeverTakes, CostsABoundedShareOfTheLoopWhateverThePcRepeats)
{
    for (const Item& item : kItems) {
        for (const int64_t renewMs : kRenewals) {
            if (item.pc.empty() && renewMs != 0)
                continue;
            SCOPED_TRACE(std::string("command ") + item.command + (renewMs == 0 ? ", never renewed" : ", renewed every " + std::to_string(renewMs) + " ms"));
            ASSERT_NO_FATAL_FAILURE(Run(item, renewMs));
            ASSERT_NO_FATAL_FAILURE(Check());
            if (HasFailure())
                return;
        }
    }
    std::printf("held in the first %lld ms at most %lld ms, then in a minute at most %lld ms; clicks reaching the PC at "
                "least %d of %d; longest lifetick wait %lld ms\n",
                static_cast<long long>(kFirstMs), static_cast<long long>(firstHeld_), static_cast<long long>(mostHeld_),
                fewestClicks_, kClicks, static_cast<long long>(longestLifetick_));
}

}

namespace {

// Sondrix runs for months: a LED whose lighting failed (the probe took none of the PC's 48) is
// lit at once when the PC asks again after days in which nothing was asked of the probe, and
// the PC hears of no failure, the same whether the quiet lasted a day or months.
class AfterDaysOfQuiet : public ClockedSondrix {};

TEST_F(AfterDaysOfQuiet, ALedWhoseLightingFailedIsLitAtOnceAndThePcHearsNoFailure)
{
    // A command is carried out at once: the link reads it in its step, the probe side sends it
    // in the next, with time to spare.
    const int64_t kAtOnceMs = 500;
    const std::string light = "send setFeedbackLed 0 -1 400 -1";
    for (const LongSpan& row : LongSpans()) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(Begin({}, false));
        ASSERT_TRUE(RunMainLoop([this] { return !PcLines("probeConnected").empty(); })) << ErrorTreeText();
        const int64_t connected = daemon_->Milliseconds();
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= connected + 2000; })) << ErrorTreeText();

        // The lighting fails, the PC hears so, and the LED waits for its next try.
        ASSERT_TRUE(daemon_->Apply("probe mute 48"));
        ApplyToPc(light);
        const int64_t failing = daemon_->Milliseconds();
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= failing + 20000; })) << ErrorTreeText();
        ASSERT_FALSE(daemon_->Probe().Showing().acquisitionLed);
        ASSERT_FALSE(PcLines("error ").empty()) << "the lighting did not fail";

        // Nothing is asked of the probe for the quiet, which takes its commands again; then the
        // PC asks for the LED once more.
        ASSERT_TRUE(daemon_->Apply("probe unmute 48"));
        daemon_->Advance(row.ms);
        const std::size_t errors = PcLines("error ").size();
        const int64_t asked = daemon_->Milliseconds();
        shownFrom_ = asked;
        ApplyToPc(light);
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= asked + 5000; })) << ErrorTreeText();

        const std::vector<ClockedDaemon::Line> lit = daemon_->LinesStartingWith("probe shows acquisition=on");
        EXPECT_FALSE(lit.empty()) << "never lit";
        if (!lit.empty()) {
            EXPECT_LE(lit.front().at - asked, kAtOnceMs);
        }
        EXPECT_EQ(PcLines("error ").size(), errors) << "the PC heard of a failure";
    }
}

}
