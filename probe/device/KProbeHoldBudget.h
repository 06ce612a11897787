#ifndef KPROBEHOLDBUDGET_H
#define KPROBEHOLDBUDGET_H

#include "probe/device/KProbeHoldShare.h"
#include "util/KTime.h"

#include <map>

// What the exchanges a probe does not take may cost the main loop, for every item of one probe
// (its LEDs, beeper, volume, tip and temperature reads). An exchange that went out and was not
// taken (left unanswered, or answered after its wait) holds the loop for its wait and the
// recovery's look in the next step, about two answer times (5.1 s), and pays at once, whatever
// becomes of its command later. An answer of the wireless kit, or a send refused before it went
// out, holds nothing and pays nothing; neither does a send the probe takes.
//
// The item that spends the loop's time waits, never the items beside it. Each item has a share of
// its own (kItemExchanges, one back kItemRefillMs after it was last paid or last grew), and every
// exchange it holds pays it. An item whose own share is whole and that has not failed since the
// probe last took it is quiet: it goes whatever the others spent. Any other item is in a spell:
// a new command of it (not one that tries again what failed) goes only while its own share has
// an exchange left, so that hiccups in a pattern, whatever the PC asks, hold the loop at most
// twice in any minute once that share is spent. What an item tries again after a failure (its
// three in a row, then its own tries, KProbeItemFailures) is bounded by its own waits, and goes
// freely while no other item fails beside it. Items that fail together share one budget, the
// shared share (kSharedExchanges, one back kSharedRefillMs after it was last paid or last grew),
// which every held exchange pays: an item needs an exchange of it to try again while another item
// is in its first failures in a row, to make its own tries while another item fails at all, and
// for any send of a spell that began while another item was in its first failures. So two or
// three items the probe never takes together cost the loop no more than one, and an item that
// hiccups beside one never taken does not wait for what that one spent.
class KProbeHoldBudget {
public:
    static constexpr int kItemExchanges = 2;
    static constexpr int kItemRefillMs = 30000;
    static constexpr int kSharedExchanges = 3;
    static constexpr int kSharedRefillMs = 60000;

    // What an item's send needs, chosen once at the send: its own share, the shared one; and
    // whether it may go.
    struct Draw {
        bool own = false;
        bool shared = false;
        bool may = true;
    };

    // An item (any object that stands for it) and its own share; whether the send tries again what
    // failed, and the item's sends in a row that the probe did not take.
    Draw Choose(const void* item, const KProbeHoldShare& own, bool again, int inARow, const KMillisecondStamp& now) const;
    // The item's send held the loop at that moment: it pays its own share and the shared one; its
    // failures in a row after it.
    void Held(const void* item, KProbeHoldShare& own, int inARow, const KMillisecondStamp& now);
    // The item's failures in a row after a send that held nothing.
    void Stands(const void* item, int inARow);
    // The item may not send what it wants to now: a failing one is still failing.
    void Waits(const void* item, const KMillisecondStamp& now);

private:
    struct Spell {
        int inARow = 0;
        // When it last held the loop or found it may not send what it wants to.
        KMillisecondStamp activeAt {};
        // Whether it began while another item was in its first failures in a row.
        bool together = false;
    };
    // Whether another item than this one has failed so often in a row, and fewer than below, and
    // held the loop or waited within so many milliseconds: one that no longer wants to send what
    // failed holds no one else's sends back for good.
    bool AnotherFails(const void* item, int from, int below, int64_t withinMs, const KMillisecondStamp& now) const;

    KProbeHoldShare shared_ {kSharedExchanges, kSharedRefillMs};
    std::map<const void*, Spell> spells_;
};

#endif
