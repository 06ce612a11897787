#include "probe/device/KProbeHoldBudget.h"

#include <algorithm>

int64_t KProbeHoldBudget::Part::DueAt(const KMillisecondStamp& now) const
{
    return std::max<int64_t>(0, dueMs_ - GetElapsedMilliseconds(at_, now));
}

void KProbeHoldBudget::Part::Charge(const KMillisecondStamp& now)
{
    dueMs_ = DueAt(now) + refillMs_;
    at_ = now;
}

bool KProbeHoldBudget::Has(Share share, const KMillisecondStamp& now) const
{
    switch (share) {
    case Share::kHiccups: return hiccups_.Has(now);
    case Share::kFailing: return failing_.Has(now);
    case Share::kFailingThenHiccups: return failing_.Has(now) || hiccups_.Has(now);
    case Share::kFailingOrLoan: break;
    }
    return failing_.Has(now) || (failing_.IsClear(now) && hiccups_.Has(now));
}

void KProbeHoldBudget::Charge(Share share, const KMillisecondStamp& now)
{
    const bool hiccups = share == Share::kHiccups || (share == Share::kFailingThenHiccups && !failing_.Has(now));
    (hiccups ? hiccups_ : failing_).Charge(now);
}
