#include "probe/device/KProbePcCommands.h"

#include <algorithm>

void KProbePcCommands::Asked(bool earlierCarriedOut)
{
    if (earlierCarriedOut && !missed_)
        untold_.clear();
    untold_.push_back(++last_);
}

void KProbePcCommands::Accepted()
{
    standing_ = last_;
    standingTold_ = false;
}

void KProbePcCommands::FailedAtOnce(bool undone)
{
    untold_.erase(std::remove(untold_.begin(), untold_.end(), last_), untold_.end());
    const bool owed = std::find(untold_.begin(), untold_.end(), standing_) != untold_.end();
    if (undone && standing_ != 0 && !standingTold_ && !owed)
        untold_.push_back(standing_);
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
    if (std::find(untold_.begin(), untold_.end(), standing_) != untold_.end())
        standingTold_ = true;
    untold_.clear();
    missed_ = false;
    return due;
}
