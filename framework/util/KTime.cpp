#include "util/KTime.h"

#include <chrono>
#include <thread>

void KSleep(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

KMillisecondStamp KGetMillisecondStamp()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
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
