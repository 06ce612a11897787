#ifndef KPROBELOOPBOUND_H
#define KPROBELOOPBOUND_H

#include "util/KTime.h"

#include <algorithm>
#include <vector>

// The one bound on the main loop's time that the exchanges a probe does not take may hold, over
// all the items of that probe together (its LEDs, beeper, volume, tip and temperature reads), and
// the one line in which the items spend it. (Draft: tunables under measurement.)
class KProbeLoopBound {
public:
    static constexpr int kMostHeld = 5;
    static constexpr int kWindowMs = 90000;
    static constexpr int kPassMs = 20000;
    static constexpr int kFirstUntilMs = 30000;

    // The item that goes first of those with something to send, unless another has waited
    // kFirstUntilMs; nullptr: none.
    void SetFirst(const void* item) { first_ = item; }
    // Whether a send of the item may go now.
    bool MayGo(const void* item, const KMillisecondStamp& now) const;
    // The item's send did not go: it waits from now, or waits on.
    void Waits(const void* item, const KMillisecondStamp& now);
    // The item's send went out; held: the probe did not take it, and the exchange held the loop
    // from that moment.
    void Went(const void* item, bool held, const KMillisecondStamp& at);
    // The item has nothing more to send.
    void Leaves(const void* item);

    // Whether the item waits, and since when.
    bool WaitsSince(const void* item, KMillisecondStamp& since) const;

    // The exchanges held in the window that ends now, and whether the item holds one of them.
    int HeldWithin(const KMillisecondStamp& now) const;
    bool Holds(const void* item, const KMillisecondStamp& now) const;

    // Puts the items in the order of their turns. itemOf gives the item of an element.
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
        bool served = false;
        KMillisecondStamp servedAt {};
        bool waiting = false;
        KMillisecondStamp since {};
    };

    bool Before(const void* a, const void* b, const KMillisecondStamp& now) const;
    const Entry* Find(const void* item) const;
    Entry& Get(const void* item);
    bool WaitedLong(const Entry* entry, const KMillisecondStamp& now, int ms) const;

    std::vector<Exchange> held_;
    std::vector<Entry> entries_;
    const void* first_ = nullptr;
};

#endif
