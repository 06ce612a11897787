#include "util/KPlatformClock.h"

#include "util/KTime.h"

#include <windows.h>

void KPlatformClockSleep(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
}

int64_t KPlatformClockMilliseconds()
{
    // From the performance counter: the tick count moves in steps of the timer interrupt
    // (about 16 ms), too coarse for the short waits of the polling loops.
    return KTicksToMilliseconds(KPlatformClockTicks(), KPlatformClockTicksPerSecond());
}

int64_t KPlatformClockTicks()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

int64_t KPlatformClockTicksPerSecond()
{
    // Fixed at boot, so it is read once.
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    return frequency;
}

bool KPlatformClockLocalTimeText(std::time_t seconds, char* buffer, std::size_t size)
{
    return ctime_s(buffer, size, &seconds) == 0;
}
