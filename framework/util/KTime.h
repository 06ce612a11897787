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

// Elapsed times. A process runs for months, and the stamps it keeps (the last build, the last
// failure, the last report) are judged the same on day 100 as on day 1: every elapsed time of
// the system is computed here, and none wraps or turns negative.

// Milliseconds from the stamp to the present reading, in 64 bits, which no two stamps are far
// enough apart to fill; 0 for a stamp that lies ahead of the reading.
int64_t GetElapsedMilliseconds64(const KMillisecondStamp& stamp, const KMillisecondStamp& now);

// The milliseconds of an interval of a fine clock's ticks, rounded down; 0 for one that runs
// backwards.
int64_t KTicksToMilliseconds(int64_t ticks, int64_t ticksPerSecond);

// An elapsed time as an int: the milliseconds, or the largest int (24.8 days) for any longer
// time, which is past every limit of the system.
int KSaturatedMilliseconds(int64_t milliseconds);

// Milliseconds from the stamp to now, saturated as above; 0 for a stamp that lies in the future.
int GetElapsedMilliseconds(const KMillisecondStamp& stamp);

// The same rule against a given present reading.
int GetElapsedMilliseconds(const KMillisecondStamp& stamp, const KMillisecondStamp& now);

#endif
