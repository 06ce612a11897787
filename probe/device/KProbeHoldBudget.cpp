#include "probe/device/KProbeHoldBudget.h"

bool KProbeHoldBudget::MayRisk(const KMillisecondStamp& now) const
{
    return IsQuietAt(now) || held_ < kFreeHolds || GetElapsedMilliseconds(last_, now) >= kHoldIntervalMs;
}

void KProbeHoldBudget::Charge(const KMillisecondStamp& now)
{
    held_ = IsQuietAt(now) ? 1 : held_ + 1;
    last_ = now;
}
