#ifndef KTIMESTAMP_H
#define KTIMESTAMP_H

#include "util/KTime.h"

#include <cstdint>

class KClock;

// A start time and the milliseconds elapsed since, on a monotonic clock: the steady clock, or
// the clock it is given (not owned), which a test can replace to pass long delays at once.
class KTimeStamp {
public:
    KTimeStamp() = default;
    explicit KTimeStamp(const KClock& clock) : clock_(&clock) {}

    // Takes the start time; must run before the first GetElapsedMs.
    void Start();

    // Milliseconds since Start, truncated; the largest int for 24.8 days and more.
    int GetElapsedMs() const;

    // Milliseconds since Start in 64 bits: a stamp that serves its owner as a clock for as long
    // as it lives reads on past 24.8 days.
    int64_t GetElapsedMs64() const;

    // Whether more than the milliseconds have passed since Start. The elapsed time is compared
    // as an unsigned number, so a negative limit is never passed.
    bool IsPast(int milliseconds) const
    {
        return static_cast<unsigned>(GetElapsedMs()) > static_cast<unsigned>(milliseconds);
    }

private:
    int64_t startTicks_ = 0;  // of the platform's fine clock (KPlatformClock.h)
    const KClock* clock_ = nullptr;
    KMillisecondStamp clockStart_;
};

#endif
