#ifndef KPLATFORMCLOCK_H
#define KPLATFORMCLOCK_H

#include <cstddef>
#include <cstdint>
#include <ctime>

// The platform's clocks and its sleep, for KTime and KTimeStamp; one file per platform
// (KPlatformClockPosix.cpp, KPlatformClockWindows.cpp). Both clocks are monotonic: setting the time of day
// moves neither.

// Suspends the calling thread for at least the given milliseconds (more than 0).
void KPlatformClockSleep(int milliseconds);

// Milliseconds since a fixed point of the past.
int64_t KPlatformClockMilliseconds();

// The fine clock: its reading and its ticks per second.
int64_t KPlatformClockTicks();
int64_t KPlatformClockTicksPerSecond();

// The C library's text of a time of day in local time ("Wed Jun 30 21:49:08 1993\n"), as ctime
// writes it, into the buffer (26 bytes at least); false when the time has no such text.
bool KPlatformClockLocalTimeText(std::time_t seconds, char* buffer, std::size_t size);

#endif
