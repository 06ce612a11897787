#include "probe/device/KProbePcCommands.h"

#include <algorithm>

namespace {

// An item failing so often in a row that the probe most likely did not take the command.
const int kFailuresNotTaken = 2;

}

void KProbePcCommands::Asked()
{
    before_ = latest_;
    toTellBefore_ = toTell_;
    int riders = 0;
    if (!latest_.shows) {
        if (latest_.waited || latest_.failures >= kFailuresNotTaken || latest_.surelyUntaken)
            toTell_ += latest_.untold;
        else
            riders = latest_.untold;
    }
    latest_ = Latest {riders + 1, false, 0, false, false, false};
}

void KProbePcCommands::FailedAtOnce()
{
    latest_ = before_;
    toTell_ = toTellBefore_;
}

void KProbePcCommands::LatestShows(bool shows)
{
    latest_.shows = shows;
}

void KProbePcCommands::LatestSendFailed(int itemInARow, bool mayHaveBeenTaken)
{
    latest_.shows = false;
    latest_.failures = std::max(latest_.failures, itemInARow);
    latest_.surelyUntaken = latest_.surelyUntaken || !mayHaveBeenTaken;
}

void KProbePcCommands::LatestWaits()
{
    latest_.shows = false;
    latest_.waited = true;
    latest_.owed = true;
}

void KProbePcCommands::LatestCarriedOut()
{
    latest_.shows = true;
    latest_.untold = 0;
    latest_.owed = false;
}

void KProbePcCommands::LatestMissed()
{
    toTell_ += latest_.untold;
    latest_.untold = 0;
}

int KProbePcCommands::TakeNotices()
{
    if (latest_.owed && !latest_.shows) {
        toTell_ += latest_.untold;
        latest_.untold = 0;
    }
    latest_.owed = false;
    const int due = toTell_;
    toTell_ = 0;
    return due;
}
