/*
 * Measures the time since Start on the given clock, or on the platform's tick counter without one;
 * Start and the readings choose by the same pointer.
 */
#include "util/KTimeStamp.h"

#include "util/KClock.h"
#include "util/KPlatformClock.h"

void KTimeStamp::Start()
{
    if (clock_)
        clockStart_ = clock_->Now();
    else
        startTicks_ = KPlatformClockTicks();
}

int KTimeStamp::GetElapsedMs() const
{
    return KSaturatedMilliseconds(GetElapsedMs64());
}

int64_t KTimeStamp::GetElapsedMs64() const
{
    if (clock_)
        return GetElapsedMilliseconds64(clockStart_, clock_->Now());
    // Subtracted as ticks, so rounding happens only once.
    return KTicksToMilliseconds(KPlatformClockTicks() - startTicks_, KPlatformClockTicksPerSecond());
}
