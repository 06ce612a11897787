#ifndef KPROBELOOPBOUND_H
#define KPROBELOOPBOUND_H

#include "util/KTime.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The one bound on the main loop's time that the exchanges a probe does not take may hold, over
// all the items of that probe together (its LEDs, beeper, volume, tip and temperature reads), and
// the one line in which the items spend it. An exchange that went out and was not taken (left
// unanswered, or answered after its wait) holds the loop for its wait and the recovery's look in
// the next step, about two answer times; a send the probe takes, an answer of the wireless kit and
// a send refused before it went out hold nothing, and an answer of the kit is no try either.
//
// The rule, whole:
//   - A send goes only while the window of the last kWindowMs holds fewer than kMostHeld
//     exchanges, whoever's they are: the bound holds however many items fail and however their
//     failures are phased. While a new tip's confirmation is due (from the reading that found the
//     tip until the confirmation's turn), the window's last place is the confirmation's: a tip read
//     is reported only once a second reading confirms it.
//   - While the window holds two or more, an item tries at most once in kPaceMs for each
//     exchange the window holds (the tip's reads once in kTipPaceMs for each), counted from its
//     last try, unless they are all one other item's, or all its own while it hiccups within its
//     own budget: so the sends that may fail spread over the window instead of filling it at once
//     and leaving the loop idle until it frees, an item beside a single failing one goes at its
//     own pace, and a lone hiccup costs only itself. An item hiccups while no two of its tries in
//     a row held the loop; its own budget is kOwnExchanges held exchanges in any kOwnPeriodMs:
//     an item that holds more, or two hiccups closer than a third of the period (on course for
//     more), goes past it, and stays past it until none of its own exchanges is left in the
//     window. The tip's confirmation of a new tip goes when due.
//   - In a step the items have their turns in one line: those that have waited kFirstUntilMs or
//     longer first, the tip first of them, then the one waiting longest; then the tip (what the
//     user does with the probe); then the others, the one whose last try lies furthest back
//     first. An item waits from its first send that could not go after its last try until its
//     next try, however often what it wants to send comes and goes: so the tip's place at the
//     front never shuts an item out, nor does an item that waited shut the tip out.
// The bound is the loop's: it holds across a probe identified anew. Each item's own waits after
// failures in a row are its own (KProbeItemFailures). One class counts and orders; its queries
// change nothing.
class KProbeLoopBound {
public:
    static constexpr int kMostHeld = 5;
    static constexpr int kWindowMs = 90000;
    static constexpr int kPaceMs = 9000;
    static constexpr int kTipPaceMs = 4000;
    static constexpr int kFirstUntilMs = 30000;
    static constexpr int kOwnExchanges = 2;
    static constexpr int kOwnPeriodMs = 60000;

    // The tip, while it is watched (nullptr: none), and whether its confirmation of a new tip it read
    // is due: until the confirmation's turn, whatever comes of it.
    void SetTip(const void* tip, bool confirming = false)
    {
        tip_ = tip;
        tipConfirming_ = tip != nullptr && confirming;
    }

    // Whether a send of the item may go now.
    bool MayGo(const void* item, const KMillisecondStamp& now) const;
    // Whether the item may not go now only because the window's last place is kept for the tip's
    // confirmation, which is due within seconds.
    bool IsKeptForTheTip(const void* item, const KMillisecondStamp& now) const;
    // The item's send did not go: it waits from now, or waits on.
    void Waits(const void* item, const KMillisecondStamp& now);
    // The item's send went out and was a try (not answered by the wireless kit); held: the probe
    // did not take it, and the exchange held the loop from that moment.
    void Went(const void* item, bool held, const KMillisecondStamp& at);
    // A probe identified anew: its items are new, and the exchanges held so far still count.
    void NewProbe();

    // The exchanges held in the window that ends now.
    int HeldWithin(const KMillisecondStamp& now) const;
    // How long the item's tries are paced apart now: 0 while they are not.
    int64_t GetPace(const void* item, const KMillisecondStamp& now) const;
    // Whether the item's own exchanges pace it now: past its own budget, or its last two tries
    // held the loop (it is failing, not hiccuping).
    bool IsPacedByItsOwn(const void* item, const KMillisecondStamp& now) const;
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
        // Of which identified probe: an item of an earlier one is none of the present one's.
        unsigned probe;
    };
    struct Entry {
        const void* item;
        bool tried = false;
        KMillisecondStamp triedAt {};
        // Its last tries in a row that held the loop.
        int heldInARow = 0;
        // Whether it waits, and since when: from its first send that could not go after its last
        // try.
        bool waiting = false;
        KMillisecondStamp since {};
        // Whether it was past its own budget when it last tried or waited; its last held
        // exchange, and how far apart its last two came that a taken try parted.
        bool pastBudget = false;
        bool held = false;
        KMillisecondStamp lastHeld {};
        int64_t hiccupsApartMs = kWindowMs;
    };

    const Entry* Find(const void* item) const;
    Entry& Get(const void* item);
    bool Before(const void* a, const void* b, const KMillisecondStamp& now) const;
    // The item's own exchanges held within the last so many milliseconds.
    int HeldOfItsOwn(const void* item, int withinMs, const KMillisecondStamp& now) const;
    bool IsPastBudget(const Entry& entry, const KMillisecondStamp& now) const;
    // The tip's confirmation of a new tip, which goes when due.
    bool IsTipConfirmation(const void* item) const;

    // The exchanges of the last window, oldest first.
    std::vector<Exchange> held_;
    std::vector<Entry> entries_;
    const void* tip_ = nullptr;
    bool tipConfirming_ = false;
    unsigned probe_ = 0;
};

#endif
