#ifndef KTIME_H
#define KTIME_H

#include <cstdint>

// Millisecond stamp: seconds and milliseconds of a monotonic clock, so that waits measured
// from it neither stall nor run backwards when the time of day is set.
struct KMillisecondStamp {
    int32_t seconds = 0;
    uint16_t milliseconds = 0;
};

// Suspends the calling thread for the given milliseconds; 0 or less returns at once.
void KSleep(int milliseconds);

// The present reading of the stamp clock.
KMillisecondStamp KGetMillisecondStamp();

// Milliseconds from the stamp to now; 0 for a stamp that lies in the future.
int GetElapsedMilliseconds(const KMillisecondStamp& stamp);

// The same rule against a given present reading.
int GetElapsedMilliseconds(const KMillisecondStamp& stamp, const KMillisecondStamp& now);

#endif
