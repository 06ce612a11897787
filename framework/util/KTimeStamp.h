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

    // Milliseconds since Start, truncated.
    int GetElapsedMs() const;

private:
    int64_t startMicroseconds_ = 0;
    const KClock* clock_ = nullptr;
    KMillisecondStamp clockStart_;
};

#endif
