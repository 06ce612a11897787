#include "probe/device/KProbePcCommands.h"

#include <algorithm>

void KProbePcCommands::Asked(bool earlierCarriedOut)
{
    if (earlierCarriedOut && !missed_)
        untold_.clear();
    untold_.push_back(++last_);
}

void KProbePcCommands::FailedAtOnce()
{
    untold_.erase(std::remove(untold_.begin(), untold_.end(), last_), untold_.end());
}

void KProbePcCommands::CarriedOut()
{
    if (!missed_)
        untold_.clear();
}

int KProbePcCommands::TakeUntold(bool waits)
{
    if (untold_.empty() || (!missed_ && !waits))
        return 0;
    const int due = static_cast<int>(untold_.size());
    untold_.clear();
    missed_ = false;
    return due;
}
