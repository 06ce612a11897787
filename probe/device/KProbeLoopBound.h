#ifndef KPROBELOOPBOUND_H
#define KPROBELOOPBOUND_H

#include "util/KTime.h"

#include <cstdint>
#include <map>
#include <vector>

// The one bound on the main loop's time that the exchanges a probe does not take may hold, over
// all the items of that probe together (its LEDs, beeper, volume, tip and temperature reads). An
// exchange that went out and was not taken (left unanswered, or answered after its wait) holds the
// loop for its wait and the recovery's look in the next step, about two answer times; a send the
// probe takes, an answer of the wireless kit and a send refused before it went out hold nothing.
//
// At most kMostHeld exchanges are held in any kWindowMs that begins after a fault's first minute,
// whatever the number of items failing and however their failures are phased. The first minute
// (from an exchange held after a window without any) may hold more: every item that starts failing
// then costs one, its first held exchange in the fault, which no send counts; and an item that
// works goes then whatever the window holds, so that what goes so, beyond the bound, does not
// count against the sends after that minute, which no window after it holds.
//
// One exchange of the window is kept for the item the loop watches (the tip, while it is read:
// what the user does with the probe must reach the PC however the other items fare). It goes
// while the window has an exchange left, whatever it fares; the other items that do not work leave
// it one. While its own reads fail now and then (it held an exchange within kWatchedFailedOfLateMs
// and does not wait between its tries), kKeptWhileWatchedFails are kept for it from every other
// item, those that work too: a read that fails takes one, and the other items would otherwise
// fill the window before the next, so that a new tip waited for the window. What a send of the
// other items may take depends on how its item fares:
//   - kWorking: the item has not failed since the probe last took it, nor held the loop of late.
//     It goes while the window has an exchange left beside those kept from every item, and, while
//     it has held none in a fault, in the fault's first minute whatever the window holds.
//   - kAfterAHiccup: the item failed once and tries again what failed, or held the loop of late
//     and has its own share left (KProbeSendBound): most likely a hiccup whose next send is
//     taken. It goes while the window has an exchange left beside the one kept for the watched
//     item.
//   - kFailing, failing in a row but not yet waiting between its tries, and kBetweenTries, waiting
//     between its tries: they go while kKeptForWorking exchanges of the window are left beside the
//     one they may take and the one kept for the watched item, so that an item that works finds
//     the loop's time.
// The items that do not work take what is left in turn, in line, none overtaking one before it:
// those after a hiccup first, then those failing in a row, then those between their tries, each
// the one whose last held exchange lies furthest back first. The watched item never waits in it.
class KProbeLoopBound {
public:
    static constexpr int kMostHeld = 5;
    static constexpr int kWindowMs = 90000;
    static constexpr int kFirstMinuteMs = 60000;
    static constexpr int kKeptForWorking = 1;
    static constexpr int kKeptForWatched = 1;
    static constexpr int kKeptWhileWatchedFails = 2;
    static constexpr int kWatchedFailedOfLateMs = 2 * kWindowMs;
    static constexpr int kStrainedFrom = 3;

    enum class Fares { kWorking, kAfterAHiccup, kFailing, kBetweenTries };

    // The item the loop watches, for which an exchange of the window is kept; nullptr: none.
    void KeepOneFor(const void* watched) { watched_ = watched; }
    bool IsWatched(const void* item) const { return item == watched_; }
    // Whether the window holds so many that the watched item's own reads, each of which may fail
    // too, go less often.
    bool IsStrained(const KMillisecondStamp& now) const { return HeldWithin(now) >= kStrainedFrom; }
    // A step in which the models have their turn begins: an item that did not ask to go in the step
    // before no longer waits in line.
    void NewStep();
    // Whether a send of the item may go now, as the item fares. A failing item that may not go
    // waits in line from the first time it asked.
    bool MayGo(const void* item, Fares fares, const KMillisecondStamp& now);
    // Whether a send of an item that works would go now only as the first minute of a fault lets
    // it, beyond the bound: only for the item's first exchange in the fault.
    bool GoesBeyond(const void* item, const KMillisecondStamp& now) const;
    // An exchange of the item held the loop from that moment; beyond: it went beyond the bound.
    void AddHeldExchange(const void* item, const KMillisecondStamp& now, bool beyond);

    // The item's place in line (0 first); false when it does not wait in line.
    bool PlaceInLine(const void* item, int& place) const;
    // The exchanges held in the window that ends now, but each item's first in a fault's first
    // minute; and but those beyond the bound, which a send of an item that works does not count
    // (they lie in a fault's first minute, which no window after it holds).
    int HeldWithin(const KMillisecondStamp& now, bool countBeyond = true) const;

private:
    struct Waiter {
        const void* item;
        Fares fares;
        // The last step in which it asked.
        uint64_t step;
    };

    bool InFirstMinute(const KMillisecondStamp& now) const;
    bool MayGoBeyond(const void* item, const KMillisecondStamp& now) const;
    // Whether a send of an item faring so counts the exchanges that went beyond the bound: those
    // of the items that do not work, in a fault's first minute.
    bool CountsBeyond(Fares fares, const KMillisecondStamp& now) const;
    // The exchanges of the window kept for the watched item from every other item, those that work
    // too.
    int KeptFromAll(const KMillisecondStamp& now) const;
    // Whether the one waiter stands before the other: by how they fare, then by their last held
    // exchange.
    bool StandsBefore(const Waiter& one, const Waiter& other) const;
    // Whether it still waits; the items waiting in line before it.
    bool StillWaits(const Waiter& waiter) const { return waiter.step + 1 >= step_; }
    int Ahead(const Waiter& waiter) const;

    // The exchanges of the last window: when each began, whether it went beyond the bound, and
    // whether it was its item's first in a fault's first minute.
    struct Exchange {
        KMillisecondStamp at;
        bool beyond;
        bool starts;
    };
    std::vector<Exchange> held_;
    // When each item last held the loop, within the window.
    std::map<const void*, KMillisecondStamp> lastHeld_;
    // The items that held the loop in the fault.
    std::vector<const void*> inFault_;
    // When the fault began: the first exchange held after a window without any.
    bool fault_ = false;
    KMillisecondStamp faultSince_ {};
    // In the order they began to wait; at most one for each item.
    std::vector<Waiter> waiters_;
    uint64_t step_ = 0;
    const void* watched_ = nullptr;
    // How the watched item fared when it last asked to go, and when it last held the loop.
    Fares watchedFares_ = Fares::kWorking;
    bool watchedHeld_ = false;
    KMillisecondStamp watchedHeldAt_ {};
};

#endif
