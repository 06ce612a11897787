#ifndef KPROBEHOLDBUDGET_H
#define KPROBEHOLDBUDGET_H

#include "util/KTime.h"

#include <cstdint>

// What the exchanges a probe does not take may cost the main loop, for every item of one probe
// (its LEDs, beeper, volume, tip and temperature reads). An exchange that went out and was not
// taken (left unanswered, or answered after its wait) holds the loop for its wait and the
// recovery's look in the next step, about two answer times (5.1 s), and pays for that at once,
// whatever becomes of its command later: a success buys nothing back, so no pattern of untaken
// and taken sends holds the loop for more than the budget. An answer of the wireless kit, or a
// send refused before it went out, holds nothing and pays nothing.
//
// The budget is two shares, each a number of exchanges that refills with time, one exchange per
// interval up to its size. The hiccups' share is kept for the items the probe takes: a probe
// that drops an answer now and then (at most about once a minute) always finds it, and such a
// hiccup costs only itself. The failing share is for what the probe does not take: all failing
// items together draw on it, so that two items the probe never takes cost the loop no more than
// one, and they never spend what the hiccups need. A send may go only while its share has a whole
// exchange left; which share that is, the item's bound decides (KProbeSendBound):
//   - kHiccups: a new command of an item the probe takes;
//   - kFailingThenHiccups: a new command of an item the probe has not taken yet: the failing
//     share while it has an exchange left, then the hiccups';
//   - kFailing: a command that failed, any of an item that failed twice in a row, and any of an
//     item the probe has not taken yet once it failed (but for the next case);
//   - kFailingOrLoan: the next send of a command that held the loop once after the probe took
//     its item (a hiccup, or the first failure of a command it will not take): while the
//     failing share has no exchange left but is not in debt, it lends one, so that a hiccup's
//     next send goes although failing items spent their share, the hiccups' share standing for
//     it (it must have an exchange left). Should that send hold the loop too, the failing share
//     pays it, one exchange into debt, and its items wait the longer.
class KProbeHoldBudget {
public:
    // The hiccups' share: two exchanges, one back every 30 s. So a pattern of hiccups (every
    // new command's first send dropped) holds the loop twice at first and then at most twice in
    // any minute, and a LED whose lighting and dark are dropped in turn finds both exchanges again
    // after a minute.
    static constexpr int kHiccupExchanges = 2;
    static constexpr int kHiccupRefillMs = 30000;
    // The failing share: three exchanges (an item's sends in a row before it waits), one back
    // every 60 s.
    static constexpr int kFailingExchanges = 3;
    static constexpr int kFailingRefillMs = 60000;

    enum class Share { kHiccups, kFailingThenHiccups, kFailing, kFailingOrLoan };

    // Whether a send that draws on the share may go now.
    bool Has(Share share, const KMillisecondStamp& now) const;
    // An exchange that drew on the share held the loop, at that moment: it pays one exchange.
    void Charge(Share share, const KMillisecondStamp& now);

private:
    // One share: how long it takes to refill, as of a moment (longer than to refill it from
    // nothing while it is in debt).
    class Part {
    public:
        Part(int exchanges, int refillMs) : exchanges_(exchanges), refillMs_(refillMs) {}
        // Whether the share has a whole exchange left; is not in debt.
        bool Has(const KMillisecondStamp& now) const { return DueAt(now) <= int64_t {exchanges_ - 1} * refillMs_; }
        bool IsClear(const KMillisecondStamp& now) const { return DueAt(now) <= int64_t {exchanges_} * refillMs_; }
        void Charge(const KMillisecondStamp& now);

    private:
        // How many milliseconds from now on until the share is whole again.
        int64_t DueAt(const KMillisecondStamp& now) const;

        const int exchanges_;
        const int refillMs_;
        int64_t dueMs_ = 0;
        KMillisecondStamp at_ {};
    };

    Part hiccups_ {kHiccupExchanges, kHiccupRefillMs};
    Part failing_ {kFailingExchanges, kFailingRefillMs};
};

#endif
