#include "util/KTimeStamp.h"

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
    startMicroseconds_ = NowMicroseconds();
}

int KTimeStamp::GetElapsedMs() const
{
    return static_cast<int>((NowMicroseconds() - startMicroseconds_) / 1000);
}
