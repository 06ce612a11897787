#ifndef MANUAL_CLOCK_H
#define MANUAL_CLOCK_H

// A clock that stands still until a test moves it: long delays pass at once. A sleep on it
// moves it by the time slept, and a reading by the step a test sets (none at first). Another
// thread may read it while the test moves it (a peer that serves in a thread of the test).

#include "util/KClock.h"

#include <atomic>
#include <cstdint>

class ManualClock : public KClock {
public:
    KMillisecondStamp Now() const override
    {
        const int64_t now = milliseconds_ += step_;
        KMillisecondStamp stamp;
        stamp.seconds = static_cast<int32_t>(now / 1000);
        stamp.milliseconds = static_cast<uint16_t>(now % 1000);
        return stamp;
    }

    void Sleep(int milliseconds) const override { milliseconds_ += milliseconds > 0 ? milliseconds : 0; }

    void Advance(int64_t milliseconds) { milliseconds_ += milliseconds; }

    // The reading in milliseconds, without moving the clock.
    int64_t Milliseconds() const { return milliseconds_; }

    // From now on every reading moves the clock by the milliseconds before it is read: a wait
    // that reads it once a round passes that much time a round.
    void AdvanceEachReading(int milliseconds) { step_ = milliseconds; }

private:
    mutable std::atomic<int64_t> milliseconds_ {1000000};
    int step_ = 0;
};

#endif
