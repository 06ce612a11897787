#include "util/KTimeStamp.h"

#include "util/KClock.h"

#include <chrono>

namespace {

int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}

void KTimeStamp::Start()
{
    if (clock_)
        clockStart_ = clock_->Now();
    else
        startMicroseconds_ = NowMicroseconds();
}

int KTimeStamp::GetElapsedMs() const
{
    if (clock_)
        return clock_->ElapsedSince(clockStart_);
    return static_cast<int>((NowMicroseconds() - startMicroseconds_) / 1000);
}
