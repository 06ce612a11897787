/*
 * Builds the clock functions on the steady clock, the standard thread sleep and ctime_r.
 */
#include "util/KPlatformClock.h"

#include <chrono>
#include <thread>

void KPlatformClockSleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t KPlatformClockMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t KPlatformClockTicks()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t KPlatformClockTicksPerSecond()
{
    // Must agree with the microseconds that KPlatformClockTicks counts.
    return 1000000;
}

bool KPlatformClockLocalTimeText(std::time_t seconds, char* buffer, std::size_t size)
{
    // ctime_r is told no size, so the buffer is checked before the call.
    return size >= 26 && ctime_r(&seconds, buffer) != nullptr;
}
