#ifndef KPROBELOOPBOUND_H
#define KPROBELOOPBOUND_H

#include "util/KTime.h"

#include <algorithm>
#include <vector>

// The one bound on the main loop's time that the exchanges a probe does not take may hold, over
// all the items of that probe together (its LEDs, beeper, volume, tip and temperature reads), and
// the one line in which the items spend it. An exchange that went out and was not taken (left
// unanswered, or answered after its wait) holds the loop for its wait and the recovery's look in
// the next step, about two answer times; a send the probe takes, an answer of the wireless kit and
// a send refused before it went out hold nothing.
//
// The rule, whole:
//   - A send goes only while the window of the last kWindowMs holds fewer than kMostHeld
//     exchanges, whoever's they are: the bound holds however many items fail and however their
//     failures are phased.
//   - While the window holds two or more, an item tries at most once in kPaceMs for each
//     exchange the window holds (the tip's watch once in kTipPaceMs for each), unless they are
//     all one other item's: so the sends that may fail spread over the window instead of filling
//     it at once and leaving the loop idle until it frees, and an item beside a single failing one
//     goes at its own pace.
//   - In a step the items have their turns in one line: those that have waited kFirstUntilMs or
//     longer first, the tip first of them, then the one waiting longest; then the tip (what the
//     user does with the probe); then the others, the one whose last try lies furthest back
//     first. An item waits from its first send that could not go after its last try, however
//     often what it wants to send comes and goes: so the tip's place at the front never shuts
//     an item out, nor does an item that waited shut the tip out.
// Each item's own waits after failures in a row are its own (KProbeItemFailures). One class
// counts and orders; its queries change nothing.
class KProbeLoopBound {
public:
    static constexpr int kMostHeld = 5;
    static constexpr int kWindowMs = 90000;
    static constexpr int kPaceMs = 9000;
    static constexpr int kTipPaceMs = 4000;
    static constexpr int kFirstUntilMs = 30000;

    // The tip, while it is watched; nullptr: none.
    void SetTip(const void* tip) { tip_ = tip; }

    // Whether a send of the item may go now.
    bool MayGo(const void* item, const KMillisecondStamp& now) const;
    // How long the tip's watch goes between its readings at least: it is paced as the others are,
    // more often; 0 while it is not.
    int64_t GetTipPace(const KMillisecondStamp& now) const { return PaceOf(tip_, kTipPaceMs, now); }
    // The item's send did not go: it waits from now, or waits on.
    void Waits(const void* item, const KMillisecondStamp& now);
    // The item's send went out; held: the probe did not take it, and the exchange held the loop
    // from that moment.
    void Went(const void* item, bool held, const KMillisecondStamp& at);
    // The item has nothing to send any more: it no longer waits.
    void Leaves(const void* item);

    // The exchanges held in the window that ends now.
    int HeldWithin(const KMillisecondStamp& now) const;
    // Whether the item waits, and since when.
    bool WaitsSince(const void* item, KMillisecondStamp& since) const;

    // Puts the elements in the order of their items' turns; itemOf gives an element's item.
    template <class T, class ItemOf>
    void InLineOrder(std::vector<T>& elements, ItemOf itemOf, const KMillisecondStamp& now) const
    {
        std::stable_sort(elements.begin(), elements.end(),
                         [&](const T& a, const T& b) { return Before(itemOf(a), itemOf(b), now); });
    }

private:
    struct Exchange {
        KMillisecondStamp at;
        const void* item;
    };
    struct Entry {
        const void* item;
        bool tried = false;
        KMillisecondStamp triedAt {};
        // Whether it waits now, and since when it has waited, from its first send that could not
        // go after its last try.
        bool waiting = false;
        bool waitBegun = false;
        KMillisecondStamp since {};
    };

    const Entry* Find(const void* item) const;
    Entry& Get(const void* item);
    bool Before(const void* a, const void* b, const KMillisecondStamp& now) const;
    // How long the item's tries are paced apart now: 0 while they are not.
    int64_t PaceOf(const void* item, int perHeldMs, const KMillisecondStamp& now) const;

    // The exchanges of the last window, oldest first.
    std::vector<Exchange> held_;
    std::vector<Entry> entries_;
    const void* tip_ = nullptr;
};

#endif
