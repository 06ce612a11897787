// One bound on the main loop's time for all the probe's items together, through Sondrix's main
// loop over the real probe side and link on the clock of the fake daemon, the PC driving the items
// as an application does and the probe's button 0 clicked for 300 ms every 7 s
// (driven_sondrix.h). Whatever the number of items failing and however their failures are phased
// (in turns, all at once, at random), at most five exchanges the probe did not take lie in any
// 90 s, a fault's first minute included, and so at least 8 of any 13 clicks in a row reach the PC:
// each untaken exchange holds the loop for its wait and the recovery's look, and may hide one
// click. The tip's readings are counted in the bound too: while the window is full the tip waits
// as the others do (the worst these runs find: a change 47.7 s late, and the tip unread for
// 74.7 s at one drop in five, 68.8 s at one in ten, 63.9 s in turns).

#include "driven_sondrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kMostHeld = 5;
const int kClicksReaching = 8;
// Each change of the tip reaches the PC within 60 s, or the tip changed again by then; at least
// 90 in a hundred within 30 s where every exchange drops at random one in ten or fewer.
const int64_t kTipLatestMs = 60000;
const int64_t kTipMs = 30000;
const int kTipWithinPercent = 90;

class OneBoundOverAllItems : public DrivenSondrix {
protected:
    // The bound over the run: at most five untaken sends (the probe's commands left silent) in any
    // 90 s, and at least 8 of any 13 clicks in a row reached the PC.
    void CheckBound()
    {
        const std::size_t untaken = Untakens().size();
        ASSERT_GT(untaken, 0u);
        const Window most = MostHeld();
        EXPECT_LE(most.held, kMostHeld) << "in the 90 s from " << most.begin - start_ << " ms";
        const std::pair<int64_t, int> clicks = FewestClicks();
        EXPECT_GE(clicks.second, kClicksReaching) << "of the clicks from " << clicks.first - start_ << " ms";
        std::printf("%zu untaken sends: at most %d in 90 s; at least %d of %d clicks\n", untaken, most.held, clicks.second,
                    kClicksInAWindow);
    }

    // Each change of the tip reaches the PC within kTipLatestMs, or the tip changed again by then;
    // the changes within kTipMs are counted (tipChanges_, tipWithin_).
    void CheckTip()
    {
        const std::vector<int64_t> took = TipTook();
        int64_t latest = 0;
        int within = 0;
        int superseded = 0;
        for (std::size_t k = 0; k < took.size(); ++k) {
            const int64_t at = tipChanges_[k].first;
            const int64_t next = k + 1 < took.size() ? tipChanges_[k + 1].first : end_;
            if (took[k] < 0) {
                EXPECT_LE(next - at, kTipLatestMs) << "the tip's change at " << at - start_ << " ms never reached the PC";
                ++superseded;
            } else {
                EXPECT_LE(took[k], kTipLatestMs) << "the tip's change at " << at - start_ << " ms";
            }
            within += took[k] >= 0 && took[k] <= kTipMs;
            latest = std::max(latest, took[k]);
        }
        // The longest the tip went without a reading the probe took: the latest a change could
        // reach the PC.
        int64_t unread = 0;
        int64_t read = start_;
        for (const Send& send : Sends())
            if (send.item == kTipItem && send.taken) {
                unread = std::max(unread, send.at - read);
                read = send.at;
            }
        unread = std::max(unread, end_ - read);
        tipChanges += static_cast<int>(took.size());
        tipWithin += within;
        std::printf("%d of %zu tip changes within %lld ms, %d changed again before reaching the PC; the latest reached it after "
                    "%lld ms; the tip unread for %lld ms at most\n",
                    within, took.size(), static_cast<long long>(kTipMs), superseded, static_cast<long long>(latest),
                    static_cast<long long>(unread));
    }

    int tipChanges = 0;
    int tipWithin = 0;
};

// Both LEDs and the beeper, each switched every 3 s, fail in turns: each a short fault 21 s after
// the previous item's, three sends in a row left untaken, or a hiccup and, 9 s later, three in a
// row; for four minutes. The tip, which the probe answers, reaches the PC within 60 s or changes
// again first (the worst here: 32.8 s; 3 of 10 changes overtaken by the next).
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
        ASSERT_NO_FATAL_FAILURE(Run({AcquisitionLed(), ExteriorLed(), Beeper()}, lines, runMs));
        ASSERT_NO_FATAL_FAILURE(CheckBound());
        ASSERT_NO_FATAL_FAILURE(CheckTip());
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
    ASSERT_NO_FATAL_FAILURE(Run(Application(), lines, 240000));
    ASSERT_NO_FATAL_FAILURE(CheckBound());
}

// Every item leaves sends untaken at random, one in 5, 10 or 50 (never three in a row), the PC
// driving them all, for five minutes. At one in 10 and 50 at least 90 in a hundred of the tip's
// changes reach the PC within 30 s (here 17 of 18, the latest 47.7 s, where five exchanges were held
// as the tip changed, its own failed reading among them); at one in 5 fewer (here 4 of 6); each
// within 60 s or overtaken by the next.
TEST_F(OneBoundOverAllItems, ItemsFailingAtRandomShareIt)
{
    const struct {
        int oneIn;
        unsigned seed;
    } cases[] = {{5, 11}, {10, 31}, {10, 43}, {50, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE("one in " + std::to_string(c.oneIn) + ", seed " + std::to_string(c.seed));
        ASSERT_NO_FATAL_FAILURE(Run(Application(),
                                    {{0, "probe hiccups " + std::to_string(c.oneIn) + " " + std::to_string(c.seed) + " " + kItemBytes}},
                                    300000));
        ASSERT_NO_FATAL_FAILURE(CheckBound());
        const int changes = tipChanges;
        const int within = tipWithin;
        ASSERT_NO_FATAL_FAILURE(CheckTip());
        if (c.oneIn < 10) {
            tipChanges = changes;
            tipWithin = within;
        }
        if (HasFailure())
            return;
    }
    EXPECT_GE(tipWithin * 100, tipChanges * kTipWithinPercent) << tipWithin << " of " << tipChanges << " tip changes within 30 s";
}

}
