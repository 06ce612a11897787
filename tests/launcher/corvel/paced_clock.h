#ifndef PACED_CLOCK_H
#define PACED_CLOCK_H

// A clock for a client that waits on a server in another process. It moves only when the
// client sleeps on it, by the time slept, so that the client's delays of seconds pass at once.
// While the test holds it, it stands still and each sleep takes a millisecond of real time
// instead, so that the server has the real time it needs to answer. A hold that has lasted 20 s
// of real time lets go, so that a server that never answers fails the test instead of hanging it.

#include "probe/device/manual_clock.h"
#include "util/KTime.h"

#include <chrono>
#include <functional>
#include <utility>

class PacedClock : public ManualClock {
public:
    // A Corvel client scans first 3218 ms after it was built, in a step 100 ms apart from the
    // others: by this time on its clock the first echo request has left.
    static constexpr int kFirstScanDoneMs = 3400;

    PacedClock() : start_(Now()) {}

    // The clock stands still while the condition holds.
    void HoldWhile(std::function<bool()> condition) { hold_ = std::move(condition); }
    // From the elapsed time on, the clock stands still.
    void HoldFrom(int elapsedMs) { HoldWhile([this, elapsedMs] { return Elapsed() >= elapsedMs; }); }
    // From a Corvel client's first echo request on, however long the server takes to answer.
    void HoldFromFirstScan() { HoldFrom(kFirstScanDoneMs); }
    void Hold() { HoldWhile([] { return true; }); }
    void Release() { hold_ = nullptr; }

    // Milliseconds since the clock was made.
    int Elapsed() const { return ElapsedSince(start_); }

    void Sleep(int milliseconds) const override
    {
        if (Holding())
            KSleep(1);
        else
            ManualClock::Sleep(milliseconds);
    }

private:
    using Steady = std::chrono::steady_clock;

    bool Holding() const
    {
        if (!hold_ || !hold_()) {
            heldSince_ = Steady::time_point();
            return false;
        }
        const Steady::time_point now = Steady::now();
        if (heldSince_ == Steady::time_point())
            heldSince_ = now;
        return now - heldSince_ < std::chrono::seconds(20);
    }

    KMillisecondStamp start_;
    std::function<bool()> hold_;
    mutable Steady::time_point heldSince_;
};

#endif
