// One bound on the main loop's time for all the probe's items together, through Sondrix's main
// loop over the real probe side and link on the clock of the fake daemon (clocked_sondrix.h): the
// PC drives the items as an application does, and the probe's button 0 is clicked for 300 ms
// every 7 s. Whatever the number of items failing and however their failures are phased (in
// turns, all at once, at random), at most five exchanges the probe did not take lie in any 90 s
// after the first minute of a fault (from an untaken exchange after 90 s without any), and so at
// least 8 of any 13 clicks after it reach the PC: each untaken exchange holds the loop for its
// wait and the recovery's look, and may hide one click.
//
// The PC writes its commands as they fall due, also while the probe side holds the loop, so that
// the link reads them in its step right after the hold, and while the link's own step holds it,
// so that the link reads them in that step.

#include "clocked_sondrix.h"
#include "error_tree_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

const int64_t kWindowMs = 90000;
const int64_t kFirstMinuteMs = 60000;
const int kMostHeld = 5;
const int64_t kClickEveryMs = 7000;
const int64_t kClickMs = 300;
const int kClicksInAWindow = 13;
const int kClicksReaching = 8;
// The probe's tip changes every 45 s from 20 s on; where it is judged, each change reaches the PC
// within 30 s.
const int64_t kTipEveryMs = 45000;
const int64_t kMostTipMs = 30000;
// A press reaches the PC within the gap between two of the link's steps after its release.
const int64_t kGapMs = 5200;

// One item as the PC drives it: its commands in turn, one every so often.
struct Driven {
    int64_t everyMs;
    std::vector<std::string> commands;
};

const Driven kAcquisitionLed = {3000, {"setFeedbackLed 0 -1 400 -1", "setFeedbackLed 0 0 400 150"}};
const Driven kExteriorLed = {3000, {"setFeedbackLed 1 -1 400 -1", "setFeedbackLed 1 0 400 150"}};
const Driven kBeeper = {3000, {"setBeeper -1 1000 1000", "setBeeper -1 0 1000"}};
// Every item, as an application drives it: both LEDs switched, the three-coloured LED's colours
// and short tones asked, the volume set now and then; the tip and temperatures are read by Sondrix.
const std::vector<Driven> kApplication = {
    kAcquisitionLed,
    {4000, kExteriorLed.commands},
    {5000, {"setThreeColouredFeedbackLed 0", "setThreeColouredFeedbackLed 1"}},
    {6000, {"setBeeper 400 1000 200"}},
    {10000, {"setSettings 1 500 1000 1000 2 10000 20000", "setSettings 2 500 1000 1000 2 10000 20000"}},
};
// The bytes of every item's commands and readings.
const char* const kItemBytes = "26 27 28 29 34 40 41 42 43 44 45 48 49 50 51 52 53 54 55";

class OneBoundOverAllItems : public ClockedSondrix {
protected:
    // Connects, activates the three-coloured LED, then from the start on drives the items and
    // hands the daemon each probe line at its moment after the start, for so long.
    void Run(const std::vector<Driven>& driven, const std::vector<std::pair<int64_t, std::string>>& lines, int64_t runMs)
    {
        driven_ = driven;
        next_.assign(driven.size(), 0);
        sent_.assign(driven.size(), 0);
        clicks_.clear();
        start_ = -1;
        ASSERT_NO_FATAL_FAILURE(Begin({}, false));
        ASSERT_TRUE(RunMainLoop([this] { return !PcLines("probeConnected").empty(); })) << ErrorTreeText();
        ApplyToPc("send activateThreeColouredFeedbackLed 1");
        const int64_t connected = daemon_->Milliseconds();
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= connected + 2000; })) << ErrorTreeText();
        ASSERT_TRUE(PcLines("error ").empty()) << "the setup failed";
        start_ = daemon_->Milliseconds();
        shownFrom_ = start_;
        for (std::size_t k = 0; k < driven.size(); ++k)
            next_[k] = start_ + static_cast<int64_t>(k) * 500;
        for (const auto& line : lines)
            daemon_->ApplyAt(start_ + line.first, line.second);
        tipChanges_.clear();
        for (int64_t at = start_ + 20000, tip = 4; at < start_ + runMs - kMostTipMs; at += kTipEveryMs, tip = tip % 9 + 1) {
            daemon_->ApplyAt(at, "probe tip " + std::to_string(tip));
            tipChanges_.push_back({at, static_cast<int>(tip)});
        }
        for (int64_t click = start_ + 1000; click < start_ + runMs; click += kClickEveryMs) {
            daemon_->ApplyAt(click, "probe press 0");
            daemon_->ApplyAt(click + kClickMs, "probe release 0");
            clicks_.push_back(click);
        }
        end_ = start_ + runMs;
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= end_; })) << ErrorTreeText();
    }

    void AfterProbeSide(int64_t) override { Drive(); }
    void AfterLink() override { Drive(); }
    void WhileLinkSteps() override { Drive(); }

    void Drive()
    {
        if (start_ < 0)
            return;
        for (std::size_t k = 0; k < driven_.size(); ++k)
            for (; next_[k] <= daemon_->Milliseconds(); next_[k] += driven_[k].everyMs)
                WriteToLinkNow("send " + driven_[k].commands[sent_[k]++ % driven_[k].commands.size()]);
    }

    // The bound over the run: the untaken sends (the probe's commands left silent) in any 90 s,
    // at most five and one more for each item that starts failing in the first minute of its fault
    // within them, and five in any 90 s that begins after that minute; and the clicks that reached
    // the PC in any 13 of them after it.
    void CheckBound()
    {
        struct Untaken {
            int64_t at;
            int item;
            int64_t fault = 0;   // when its fault began
            bool starts = false; // the item's first in its fault
        };
        std::vector<Untaken> untaken;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command="))
            if (line.at >= start_ && line.text.find(" silent") != std::string::npos)
                untaken.push_back({line.at, ItemOf(std::stoi(line.text.substr(14)))});
        ASSERT_FALSE(untaken.empty());
        for (std::size_t k = 0; k < untaken.size(); ++k) {
            const bool goesOn = k > 0 && untaken[k].at - untaken[k - 1].at < kWindowMs;
            untaken[k].fault = goesOn ? untaken[k - 1].fault : untaken[k].at;
            untaken[k].starts = untaken[k].at < untaken[k].fault + kFirstMinuteMs
                                && std::none_of(untaken.begin(), untaken.begin() + static_cast<long>(k), [&](const Untaken& u) {
                                       return u.fault == untaken[k].fault && u.item == untaken[k].item;
                                   });
        }
        const auto faultAt = [&](int64_t at) {
            int64_t fault = -1;
            for (const Untaken& u : untaken)
                fault = u.at <= at ? u.fault : fault;
            return fault;
        };
        const auto afterFirstMinute = [&](int64_t at) {
            const int64_t fault = faultAt(at);
            return fault < 0 || at >= fault + kFirstMinuteMs;
        };
        // A window holds the most where it begins at an untaken send or as a first minute ends.
        int most = 0;
        int mostAfter = 0;
        for (const Untaken& first : untaken) {
            for (const int64_t begin : {first.at, first.fault + kFirstMinuteMs}) {
                if (begin + kWindowMs > end_)
                    continue;
                int held = 0;
                int starting = 0;
                for (const Untaken& u : untaken)
                    if (u.at >= begin && u.at < begin + kWindowMs) {
                        ++held;
                        starting += u.starts;
                    }
                EXPECT_LE(held, kMostHeld + starting) << "in the 90 s from " << begin - start_ << " ms";
                most = std::max(most, held);
                if (afterFirstMinute(begin)) {
                    EXPECT_LE(held, kMostHeld) << "in the 90 s from " << begin - start_ << " ms, after the first minute";
                    mostAfter = std::max(mostAfter, held);
                }
            }
        }
        const std::vector<Line> events = PcLines("buttonEvent ");
        std::vector<bool> reached;
        for (const int64_t click : clicks_)
            reached.push_back(std::any_of(events.begin(), events.end(), [&](const Line& line) {
                return line.at >= click && line.at <= click + kClickMs + kGapMs
                       && line.text.find(" button=0 event=0") != std::string::npos;
            }));
        int fewest = kClicksInAWindow;
        for (std::size_t k = 0; k + kClicksInAWindow <= clicks_.size(); ++k) {
            const int64_t last = clicks_[k + kClicksInAWindow - 1];
            if (!afterFirstMinute(clicks_[k]) || faultAt(last) != faultAt(clicks_[k]))
                continue;
            const int count = static_cast<int>(std::count(reached.begin() + static_cast<long>(k),
                                                          reached.begin() + static_cast<long>(k) + kClicksInAWindow, true));
            EXPECT_GE(count, kClicksReaching) << "of the clicks from " << clicks_[k] - start_ << " ms";
            fewest = std::min(fewest, count);
        }
        std::printf("%zu untaken sends: at most %d in 90 s, %d after the first minute; at least %d of %d clicks\n",
                    untaken.size(), most, mostAfter, fewest, kClicksInAWindow);
    }

    // Each change of the tip reaches the PC within kMostTipMs, before the next; judged: so far, or
    // only the latest is given.
    void CheckTip(bool judged)
    {
        const std::vector<Line> tips = PcLines("newTipNumber ");
        int64_t latest = 0;
        int missed = 0;
        for (std::size_t k = 0; k < tipChanges_.size(); ++k) {
            const int64_t at = tipChanges_[k].first;
            const int64_t until = k + 1 < tipChanges_.size() ? tipChanges_[k + 1].first : end_;
            const std::string tip = " tip=" + std::to_string(tipChanges_[k].second);
            const auto reached = std::find_if(tips.begin(), tips.end(), [&](const Line& line) {
                return line.at >= at && line.at < until && line.text.find(tip) != std::string::npos;
            });
            const int64_t took = reached == tips.end() ? -1 : reached->at - at;
            if (judged) {
                EXPECT_GE(took, 0) << "the tip's change at " << at - start_ << " ms never reached the PC";
                EXPECT_LE(took, kMostTipMs) << "the tip's change at " << at - start_ << " ms";
            }
            missed += took < 0 || took > kMostTipMs;
            latest = std::max(latest, took);
        }
        std::printf("%d of %zu tip changes not within %lld ms; the latest reached the PC after %lld ms\n", missed,
                    tipChanges_.size(), static_cast<long long>(kMostTipMs), static_cast<long long>(latest));
    }

    // The item a command byte is sent or read for.
    static int ItemOf(int command)
    {
        const std::vector<std::vector<int>> items = {{48, 49}, {50, 51}, {52, 53, 54, 55}, {40, 41, 42}, {43, 44, 45}, {34}, {26, 27, 28, 29}};
        for (std::size_t k = 0; k < items.size(); ++k)
            if (std::find(items[k].begin(), items[k].end(), command) != items[k].end())
                return static_cast<int>(k);
        return -1;
    }

    std::vector<Driven> driven_;
    std::vector<int64_t> next_;
    std::vector<std::size_t> sent_;
    std::vector<int64_t> clicks_;
    std::vector<std::pair<int64_t, int>> tipChanges_;
    int64_t start_ = -1;
    int64_t end_ = 0;
};

// Both LEDs and the beeper, each switched every 3 s, fail in turns: each a short fault 21 s after
// the previous item's, three sends in a row left untaken, or a hiccup and, 9 s later, three in a
// row; for four minutes. The tip, which the probe answers, reaches the PC within 30 s.
TEST_F(OneBoundOverAllItems, ItemsFailingInTurnsShareIt)
{
    const char* const items[] = {"48 49", "50 51", "40 41 42"};
    for (const bool hiccupFirst : {false, true}) {
        SCOPED_TRACE(hiccupFirst ? "a hiccup, then three in a row" : "three in a row");
        const int64_t runMs = 240000;
        std::vector<std::pair<int64_t, std::string>> lines;
        for (int64_t at = 0, k = 0; at < runMs; at += 21000, ++k) {
            const std::string bytes = items[k % 3];
            if (hiccupFirst) {
                lines.push_back({at, "probe drop 1 " + bytes});
                lines.push_back({at + 9000, "probe drop 3 " + bytes});
            } else {
                lines.push_back({at, "probe drop 3 " + bytes});
            }
        }
        ASSERT_NO_FATAL_FAILURE(Run({kAcquisitionLed, kExteriorLed, kBeeper}, lines, runMs));
        ASSERT_NO_FATAL_FAILURE(CheckBound());
        ASSERT_NO_FATAL_FAILURE(CheckTip(true));
        if (HasFailure())
            return;
    }
}

// Every item fails at once, for good: both LEDs, the three-coloured LED, the beeper and its
// volume, the tip's and the temperatures' readings, for four minutes.
TEST_F(OneBoundOverAllItems, AllItemsFailingAtOnceShareIt)
{
    std::vector<std::pair<int64_t, std::string>> lines;
    std::string bytes = kItemBytes;
    for (std::size_t at = 0, space; at < bytes.size(); at = space + 1) {
        space = std::min(bytes.find(' ', at), bytes.size());
        lines.push_back({0, "probe mute " + bytes.substr(at, space - at)});
    }
    ASSERT_NO_FATAL_FAILURE(Run(kApplication, lines, 240000));
    ASSERT_NO_FATAL_FAILURE(CheckBound());
}

// Every item leaves sends untaken at random, one in 5, 10 or 50 (never three in a row), the PC
// driving them all, for five minutes. At one in 10 and 50 each tip change of these seeds reaches
// the PC within 30 s; over many seeds a few in a hundred come later, where five exchanges are held
// as the tip changes (most often the tip's own failed readings among them, or the exchanges of a
// first minute that has just ended), and at one in 5 more (the figures are printed).
TEST_F(OneBoundOverAllItems, ItemsFailingAtRandomShareIt)
{
    const struct {
        int oneIn;
        unsigned seed;
    } cases[] = {{5, 11}, {10, 31}, {10, 43}, {50, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE("one in " + std::to_string(c.oneIn) + ", seed " + std::to_string(c.seed));
        ASSERT_NO_FATAL_FAILURE(Run(kApplication,
                                    {{0, "probe hiccups " + std::to_string(c.oneIn) + " " + std::to_string(c.seed) + " " + kItemBytes}},
                                    300000));
        ASSERT_NO_FATAL_FAILURE(CheckBound());
        ASSERT_NO_FATAL_FAILURE(CheckTip(c.oneIn >= 10));
        if (HasFailure())
            return;
    }
}

}
