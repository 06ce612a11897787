#ifndef KPROBEHOLDSHARE_H
#define KPROBEHOLDSHARE_H

#include "util/KTime.h"

#include <cstdint>

// A share of the main loop's time: a number of exchanges that the probe may leave untaken, each
// of which pays one. One comes back a refill interval after the share was last paid or last
// grew, up to its size; an exchange that holds the loop while the share has none (one that may go
// without it) leaves it at none, its refill going on. So once it is spent, the exchanges it pays
// come a whole interval apart.
class KProbeHoldShare {
public:
    KProbeHoldShare(int exchanges, int refillMs) : exchanges_(exchanges), refillMs_(refillMs), left_(exchanges) {}

    // Whole exchanges left at the moment.
    int Left(const KMillisecondStamp& now) const;
    bool Has(const KMillisecondStamp& now) const { return Left(now) > 0; }
    bool IsWhole(const KMillisecondStamp& now) const { return Left(now) >= exchanges_; }
    // An exchange that held the loop, at that moment.
    void Pay(const KMillisecondStamp& now);

private:
    const int exchanges_;
    const int refillMs_;
    int left_;
    // When the share was last paid or last grew.
    KMillisecondStamp since_ {};
};

#endif
