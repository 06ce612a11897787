// Faults of the probe through Sondrix's main loop over the real probe side and link on the clock
// of the fake daemon (clocked_sondrix.h), the PC asking for a lifetick every second and the
// probe's button 0 clicked for 300 ms every 7 s, for 90 s, judged by figures of the test's own:
// how much of any minute after the fault's first 20 s the loop is held, how many clicks reach the
// PC, that every lifetick request is answered within one gap between the link's steps, and that
// the PC hears at most once of each of its commands.
//
// An item the probe never takes, for each of the probe's commands and readings, the PC sending
// its command for the item and renewing it every 2, 3, 5, 8 or 12 s or never: after the first
// 20 s no minute holds the loop for more than one exchange and an answer time of the next (tries
// 57.5 s apart); 9 of the 13 clicks at least reach the PC; the PC hears of each of its commands
// that is not carried out, once, whichever of the item's other commands the probe takes meanwhile
// (a volume's set-back to the one it has, a beep sequence's tones): the PC renews its command
// until 20 s before the end, so that the last has heard too. Without renewals the loop is held
// for three exchanges at first, and nothing of the item is sent for 30 s after the third failure.
//
// A probe whose hiccups follow a pattern: it leaves the first send of every, or every second,
// exterior-button LED command untaken and takes the send after it, the PC switching the LED every
// 3 or 6 s (from four moments of its period on): after the first 20 s at most two held exchanges
// in any minute, 9 of the 13 clicks at least reach the PC.
//
// The PC writes its commands as they fall due, also while the probe side holds the loop, so that
// the link reads them in its step right after the hold, and while the link's own step holds it
// (a command of the PC's waiting for the probe), so that the link reads them in that step, as a
// PC of its own would: several commands are then taken in one step.

#include "clocked_sondrix.h"
#include "error_tree_text.h"
#include "long_spans.h"
#include "probe/held_steps.h"
#include "test_part.h"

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
const int64_t kAnswerMs = 2500;
const int64_t kExchangeMs = 2 * kAnswerMs + 2 * 51;
// At most so much of the loop held in any minute after the first stretch: by an item never taken,
// tries 57.5 s apart at the nearest, one exchange and an answer time of the next; by hiccups,
// two exchanges.
const int64_t kMostHeldInAMinuteMs = kExchangeMs + kAnswerMs;
const int64_t kMostHiccupsInAMinuteMs = 2 * kExchangeMs;
// The PC renews its command for an item never taken until so long before the end, time for the
// last to hear that it is not carried out.
const int64_t kLastHearsMs = 20000;
// How long after the first three exchanges nothing of an item the PC did not ask again is sent.
const int64_t kQuietAfterMs = 30000;
// A press reaches the PC within one gap between the link's steps after its release, and a
// lifetick request is answered within so long: an exchange the probe does not take, and the look
// of its recovery in the next step, are the longest the loop is held between two of the link's
// steps (the worst these runs find: 5.085 s).
const int64_t kGapMs = 5200;
const int64_t kLifetickMs = 5100;
// The clicks of button 0, and how many of them reach the PC at least.
const int kClicks = 13;
const int64_t kClickEveryMs = 7000;
const int64_t kClickMs = 300;
const int kClicksReaching = 9;

// A command of the probe's, what the PC sends first so that it means something (or another of the
// same item, which the probe has), the PC's command that sends it (none: the probe process reads
// it by itself), and whether the probe process sends it again by itself: a colour or a volume
// fails at once and is not, nor is a beeper's frequency whose sequence is over by its next try;
// and how long what the PC's command asks lasts, when longer than some renewals: one renewed
// before its end (here the end the probe never takes) is carried out as far as it went, and those
// renewals are not run.
struct Item {
    const char* command;
    std::vector<std::string> setup;
    std::string pc;
    bool kept;
    int64_t lastsMs = 0;
};

const Item kItems[] = {
    {"48", {}, "setFeedbackLed 0 -1 400 -1", true},
    {"49", {"setFeedbackLed 0 -1 400 -1"}, "setFeedbackLed 0 0 400 150", true},
    {"50", {}, "setFeedbackLed 1 -1 400 -1", true},
    {"51", {"setFeedbackLed 1 -1 400 -1"}, "setFeedbackLed 1 0 400 150", true},
    {"52", {"activateThreeColouredFeedbackLed 1"}, "setThreeColouredFeedbackLed 1", false},
    {"53", {}, "activateThreeColouredFeedbackLed 1", false},
    {"54", {"activateThreeColouredFeedbackLed 1"}, "setThreeColouredFeedbackLed 0", false},
    {"55", {"activateThreeColouredFeedbackLed 1"}, "activateThreeColouredFeedbackLed 0", false},
    {"40", {}, "setBeeper -1 1000 200 2000 200", true},
    {"41", {}, "setBeeper 400 1000 200", true},
    {"41", {}, "setBeeper 4000 1000 200 2000 300", true, 4000},
    {"42", {}, "setBeeper 400 1000 200", false},
    {"43", {}, "setSettings 0 500 1000 1000 2 10000 20000", false},
    {"44", {}, "setSettings 1 500 1000 1000 2 10000 20000", false},
    {"44", {"setSettings 0 500 1000 1000 2 10000 20000"}, "setSettings 1 500 1000 1000 2 10000 20000", false},
    {"45", {}, "setSettings 2 500 1000 1000 2 10000 20000", false},
    {"34", {}, "", true},
    {"26", {}, "", true},
};

// How often the PC renews its command; 0: it sends it once.
const int64_t kRenewals[] = {0, 2000, 3000, 5000, 8000, 12000};

class ProbeFaultsThroughTheMainLoop : public ClockedSondrix {
protected:
    // The PC's setup, then from the fault's line on (or so much later: offsetMs) its commands in
    // turn, one every renewMs (or the first once, renewMs 0), for renewForMs.
    void Run(const std::vector<std::string>& setup, const std::string& fault, const std::vector<std::string>& pc,
             int64_t renewMs, int64_t offsetMs = 0, int64_t renewForMs = kRunMs)
    {
        pc_ = pc;
        renewMs_ = renewMs;
        steps_.clear();
        commands_ = 0;
        start_ = -1;
        ASSERT_NO_FATAL_FAILURE(Begin({}, false));
        ASSERT_TRUE(RunMainLoop([this] { return !PcLines("probeConnected").empty(); })) << ErrorTreeText();
        const int64_t told = daemon_->Milliseconds();
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= told + 2000; })) << ErrorTreeText();
        for (const std::string& line : setup) {
            ApplyToPc("send " + line);
            const int64_t sent = daemon_->Milliseconds();
            ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= sent + 1000; })) << ErrorTreeText();
        }
        ASSERT_EQ(0u, PcLines("error ").size()) << "the setup failed";
        ASSERT_TRUE(daemon_->Apply(fault));
        start_ = daemon_->Milliseconds();
        shownFrom_ = start_;
        nextRenewal_ = start_ + offsetMs;
        renewUntil_ = start_ + renewForMs;
        nextLifetick_ = start_;
        for (int k = 0; k < kClicks; ++k) {
            daemon_->ApplyAt(start_ + 1000 + kClickEveryMs * k, "probe press 0");
            daemon_->ApplyAt(start_ + 1000 + kClickEveryMs * k + kClickMs, "probe release 0");
        }
        probeSideEnd_ = daemon_->Milliseconds();
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= start_ + kRunMs; })) << ErrorTreeText();
    }

    // What the PC wrote while the probe side held the loop waits for the link's step after it:
    // its commands go as they fall due. Its lifetick requests go after the link's steps, the
    // moment that makes them wait longest (a probe side's step, and the link's).
    void AfterProbeSide(int64_t begun) override
    {
        probeSideEnd_ = daemon_->Milliseconds();
        if (start_ < 0)
            return;
        steps_.push_back({begun, probeSideEnd_ - begun});
        SendCommands();
    }

    void AfterLink() override
    {
        if (start_ < 0)
            return;
        const int64_t now = daemon_->Milliseconds();
        steps_.push_back({probeSideEnd_, now - probeSideEnd_});
        SendCommands();
        for (; nextLifetick_ <= now; nextLifetick_ += 1000)
            ApplyToPc("send getLifetick");
    }

    void WhileLinkSteps() override
    {
        if (start_ >= 0)
            SendCommands();
    }

    void SendCommands()
    {
        for (; !pc_.empty() && nextRenewal_ <= daemon_->Milliseconds() && nextRenewal_ < renewUntil_
               && (renewMs_ > 0 || commands_ == 0);
             nextRenewal_ += renewMs_) {
            WriteToLinkNow("send " + pc_[commands_ % pc_.size()]);
            ++commands_;
        }
    }

    // The untaken sends of the command, from the first.
    std::vector<int64_t> Sends(const std::string& command) const
    {
        std::vector<int64_t> sends;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=" + command + " "))
            if (!sends.empty() || line.text.find(" silent") != std::string::npos)
                sends.push_back(line.at);
        return sends;
    }

    // After the fault's first stretch (or from a later moment on: after), so much of any minute
    // at most held.
    void CheckHeld(int64_t fault, int64_t most, int64_t after = 0)
    {
        const int64_t held = heldsteps::MostHeldInAMinute(steps_, std::max(fault + kFirstMs, after), start_ + kRunMs);
        EXPECT_LE(held, most);
        mostHeld_ = std::max(mostHeld_, held);
        firstHeld_ = std::max(firstHeld_, heldsteps::HeldWithin(steps_, fault, fault + kFirstMs));
    }

    // The clicks and the lifetick requests; and the PC heard of its commands once at most, and
    // when told (each is not carried out) once each, but for a command that lasts lastsMs and
    // was replaced before its end (the loop held, the PC's commands were read late): it was
    // carried out as far as it went.
    void CheckPc(bool told, int64_t lastsMs = 0)
    {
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
        // Every lifetick request answered in time, in order; those the PC sent within a gap of the
        // run's end may go unanswered (the run ends after a held step, and the requests that fell
        // due during it go together).
        const std::vector<Line> asked = PcLines("sent getLifetick");
        const std::vector<Line> answered = PcLines("lifetick ");
        const int64_t end = daemon_->Milliseconds();
        for (std::size_t k = 0; k < asked.size() && asked[k].at + kLifetickMs <= end; ++k) {
            ASSERT_LT(k, answered.size()) << "the request sent at " << asked[k].at - start_ << " ms never answered";
            EXPECT_LE(answered[k].at - asked[k].at, kLifetickMs) << "the request sent at " << asked[k].at - start_;
            longestLifetick_ = std::max(longestLifetick_, answered[k].at - asked[k].at);
        }
        const int64_t errors = static_cast<int64_t>(PcLines("error ").size());
        EXPECT_LE(errors, commands_);
        if (told && !pc_.empty()) {
            const std::vector<Line> sent = PcLines("sent " + pc_.front().substr(0, pc_.front().find(' ')));
            int64_t replacedEarly = 0;
            for (std::size_t k = 0; k + 1 < sent.size(); ++k)
                replacedEarly += sent[k + 1].at - sent[k].at < lastsMs ? 1 : 0;
            EXPECT_GE(errors, commands_ - replacedEarly);
        }
    }

    void Print() const
    {
        std::printf("held in the first %lld ms at most %lld ms, then in a minute at most %lld ms; clicks reaching the "
                    "PC at least %d of %d; longest lifetick wait %lld ms\n",
                    static_cast<long long>(kFirstMs), static_cast<long long>(firstHeld_),
                    static_cast<long long>(mostHeld_), fewestClicks_, kClicks, static_cast<long long>(longestLifetick_));
    }

    std::vector<std::string> pc_;
    int64_t renewMs_ = 0;
    int64_t start_ = -1;
    int64_t nextRenewal_ = 0;
    int64_t renewUntil_ = 0;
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

TEST_F(ProbeFaultsThroughTheMainLoop, AnItemTheProbeNeverTakesCostsABoundedShareWhateverThePcRepeats)
{
    unsigned run = 0;
    for (const Item& item : kItems) {
        for (const int64_t renewMs : kRenewals) {
            if ((item.pc.empty() || renewMs < item.lastsMs) && renewMs != 0)
                continue;
            if (!testpart::Takes(run++))
                continue;
            SCOPED_TRACE(std::string("command ") + item.command + (renewMs == 0 ? ", never renewed" : ", renewed every " + std::to_string(renewMs) + " ms"));
            ASSERT_NO_FATAL_FAILURE(Run(item.setup, std::string("probe mute ") + item.command,
                                        item.pc.empty() ? std::vector<std::string>() : std::vector<std::string>({item.pc}), renewMs,
                                        0, kRunMs - kLastHearsMs));
            const std::vector<int64_t> sends = Sends(item.command);
            ASSERT_FALSE(sends.empty());
            const int64_t fault = sends.front();
            // The first three sends hold the loop in the first stretch, or after it where the PC's
            // renewals put them further apart (a sequence's end, wanted once in each sequence).
            CheckHeld(fault, kMostHeldInAMinuteMs, sends.size() >= 3 ? sends[2] + kExchangeMs : 0);
            // A command that had to reach the probe at once and failed was not carried out, and
            // is not sent again: the PC may send it again. One the probe process keeps goes three
            // times in a row, then nothing until the item's own next try, that try, and no other
            // before the minute is out.
            if (renewMs == 0 && !item.kept) {
                EXPECT_EQ(1u, sends.size());
            } else if (renewMs == 0) {
                ASSERT_EQ(4u, sends.size());
                EXPECT_LE(heldsteps::HeldWithin(steps_, fault, fault + kFirstMs), 3 * kExchangeMs);
                EXPECT_GE(sends[3] - sends[2], kAnswerMs + kQuietAfterMs);
            }
            ASSERT_NO_FATAL_FAILURE(CheckPc(true, item.lastsMs));
            if (HasFailure())
                return;
        }
    }
    Print();
}

TEST_F(ProbeFaultsThroughTheMainLoop, HiccupsInAPatternHoldTheLoopWithinTheBudget)
{
    const std::vector<std::string> switching = {"setFeedbackLed 1 -1 400 -1", "setFeedbackLed 1 0 400 150"};
    unsigned run = 0;
    for (const int every : {1, 2}) {
        for (const int64_t renewMs : {3000, 6000}) {
            // Where the PC's commands fall against the held sends decides whether a send is taken:
            // its first command at four moments of its period.
            for (int64_t offsetMs = 0; offsetMs < renewMs; offsetMs += renewMs / 4) {
                if (!testpart::Takes(run++))
                    continue;
                SCOPED_TRACE("the first send of every " + std::string(every == 1 ? "" : "second ") + "command untaken, the PC every "
                             + std::to_string(renewMs) + " ms from " + std::to_string(offsetMs) + " ms on");
                ASSERT_NO_FATAL_FAILURE(Run({}, "probe hiccup " + std::to_string(every) + " 50 51", switching, renewMs, offsetMs));
                std::vector<int64_t> held = Sends("50");
                const std::vector<int64_t> dark = Sends("51");
                held.insert(held.end(), dark.begin(), dark.end());
                ASSERT_FALSE(held.empty());
                CheckHeld(*std::min_element(held.begin(), held.end()), kMostHiccupsInAMinuteMs);
                ASSERT_NO_FATAL_FAILURE(CheckPc(false));
                if (HasFailure())
                    return;
            }
        }
    }
    Print();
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
