#ifndef KPROBEHOLDBUDGET_H
#define KPROBEHOLDBUDGET_H

#include "util/KTime.h"

// What the exchanges a probe does not take may cost the main loop, shared by every item of one
// probe (its LEDs, beeper, volume, tip and temperature reads). An exchange that went out and was
// not taken (left unanswered, or answered after its wait) holds the loop for its wait and the
// recovery's look in the next step, about two answer times (5.1 s). A few such exchanges in a row
// are free, as any hiccup may cause them; after that, an item whose last exchange held the loop
// is tried again only kHoldIntervalMs after the last exchange that held it, whatever the items
// are and whoever asks for them: tries that far apart never put two held exchanges in one
// minute. An exchange of an item not known to fail is never held back (it is the only way to
// learn that the probe takes it), but it counts all the same, so that the next item to risk one
// waits a whole interval after it. An exchange whose very command the probe took later was a
// hiccup (a probe that drops an answer now and then) and is given back. The free exchanges come back
// once none held the loop for as long as they would take at that pace.
class KProbeHoldBudget {
public:
    // The exchanges in a row that may hold the loop before the budget holds items back.
    static constexpr int kFreeHolds = 3;
    // How long after the last exchange that held the loop an item that failed may risk another.
    static constexpr int kHoldIntervalMs = 55000;
    // How long without such an exchange gives the free ones back.
    static constexpr int kQuietMs = kFreeHolds * kHoldIntervalMs;

    // Whether an item whose last exchange held the loop may risk another one now.
    bool MayRisk(const KMillisecondStamp& now) const;

    // An exchange went out and was not taken, at that moment.
    void Charge(const KMillisecondStamp& now);
    // Exchanges charged for were hiccups: the probe took their very command later.
    void GiveBack(int exchanges) { held_ = exchanges < held_ ? held_ - exchanges : 0; }

private:
    bool IsQuietAt(const KMillisecondStamp& now) const
    {
        return held_ == 0 || GetElapsedMilliseconds(last_, now) >= kQuietMs;
    }

    // The exchanges that held the loop since the last quiet, and the last of them.
    int held_ = 0;
    KMillisecondStamp last_ {};
};

#endif
