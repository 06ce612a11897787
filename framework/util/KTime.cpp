#include "util/KTime.h"

#include "util/KPlatformClock.h"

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

int GetElapsedMilliseconds(const KMillisecondStamp& stamp, const KMillisecondStamp& now)
{
    if (now.seconds < stamp.seconds)
        return 0;
    const int d = static_cast<int>(now.milliseconds) - static_cast<int>(stamp.milliseconds);
    if (now.seconds == stamp.seconds && d < 0)
        return 0;
    return (now.seconds - stamp.seconds) * 1000 + d;
}

int GetElapsedMilliseconds(const KMillisecondStamp& stamp)
{
    return GetElapsedMilliseconds(stamp, KGetMillisecondStamp());
}
