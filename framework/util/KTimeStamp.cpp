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
    if (clock_)
        return clock_->ElapsedSince(clockStart_);
    return static_cast<int>((KPlatformClockTicks() - startTicks_) * 1000 / KPlatformClockTicksPerSecond());
}
