/*
 * Sleeps and takes stamps on the platform's clock, and computes elapsed times in 64 bits, narrowed
 * to int only by KSaturatedMilliseconds. Both forms of GetElapsedMilliseconds end in the same two
 * steps, the 64-bit difference and then the saturation.
 */
#include "util/KTime.h"

#include "util/KPlatformClock.h"

#include <limits>

void KSleep(int milliseconds)
{
    if (milliseconds > 0)
        KPlatformClockSleep(milliseconds);
}

KMillisecondStamp KGetMillisecondStamp()
{
    const int64_t ms = KPlatformClockMilliseconds();
    KMillisecondStamp stamp;
    stamp.seconds = static_cast<int32_t>(ms / 1000);
    stamp.milliseconds = static_cast<uint16_t>(ms % 1000);
    return stamp;
}

int64_t GetElapsedMilliseconds64(const KMillisecondStamp& stamp, const KMillisecondStamp& now)
{
    // The millisecond part may be negative: from 5 s 900 ms to 7 s 100 ms is 2000 - 800 = 1200.
    const int64_t elapsed = (int64_t {now.seconds} - stamp.seconds) * 1000
                            + (int64_t {now.milliseconds} - stamp.milliseconds);
    return elapsed > 0 ? elapsed : 0;
}

int64_t KTicksToMilliseconds(int64_t ticks, int64_t ticksPerSecond)
{
    // Also keeps a zero rate out of the divisions below. For example, 25 ticks at 10 a second give
    // 2 * 1000 + 5 * 1000 / 10 = 2500.
    if (ticks <= 0 || ticksPerSecond <= 0)
        return 0;
    // Whole seconds first: ticks times 1000 would overflow for months of a fast counter.
    return ticks / ticksPerSecond * 1000 + ticks % ticksPerSecond * 1000 / ticksPerSecond;
}

int KSaturatedMilliseconds(int64_t milliseconds)
{
    if (milliseconds <= 0)
        return 0;
    constexpr int64_t kLargest = std::numeric_limits<int>::max();
    return milliseconds < kLargest ? static_cast<int>(milliseconds) : static_cast<int>(kLargest);
}

int GetElapsedMilliseconds(const KMillisecondStamp& stamp, const KMillisecondStamp& now)
{
    return KSaturatedMilliseconds(GetElapsedMilliseconds64(stamp, now));
}

int GetElapsedMilliseconds(const KMillisecondStamp& stamp)
{
    return GetElapsedMilliseconds(stamp, KGetMillisecondStamp());
}
