#include "probe/device/KProbeHoldShare.h"

#include <algorithm>

int KProbeHoldShare::Left(const KMillisecondStamp& now) const
{
    if (left_ >= exchanges_)
        return exchanges_;
    // Each exchange back starts the next interval: so many whole intervals since the last change.
    const int64_t back = GetElapsedMilliseconds64(since_, now) / refillMs_;
    return static_cast<int>(std::min<int64_t>(exchanges_, left_ + back));
}

void KProbeHoldShare::Pay(const KMillisecondStamp& now)
{
    // A share with none left stays at none, its refill going on.
    const int left = Left(now);
    if (left == 0)
        return;
    left_ = left - 1;
    since_ = now;
}
