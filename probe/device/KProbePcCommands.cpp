#include "probe/device/KProbePcCommands.h"

#include <algorithm>

namespace {

// An item failing so often in a row that the probe most likely did not take the command.
const int kFailuresNotTaken = 2;

}

void KProbePcCommands::Asked()
{
    before_ = latest_;
    replacedBefore_ = replaced_;
    toTellBefore_ = toTell_;
    int riders = 0;
    if (!latest_.shows) {
        const bool toTell = latest_.waited || latest_.failures >= kFailuresNotTaken || latest_.surelyUntaken;
        if (toTell)
            toTell_ += latest_.untold;
        else
            riders = latest_.untold;
        // Where it goes, a command riding with it goes.
        replaced_ = latest_.answerMayCome ? Replaced {latest_.untold, toTell} : Replaced {replaced_.untold, replaced_.toTell || toTell};
    } else if (!replaced_.toTell) {
        // One riding with a command shown shares its fate.
        replaced_ = {};
    }
    latest_ = Latest {riders + 1, false, 0, false, false, false, false};
}

void KProbePcCommands::FailedAtOnce()
{
    latest_ = before_;
    replaced_ = replacedBefore_;
    toTell_ = toTellBefore_;
}

void KProbePcCommands::AnswerSettled(bool came)
{
    if (latest_.answerMayCome)
        latest_.shows = latest_.shows || came;
    latest_.answerMayCome = false;
    // The command replaced meanwhile was carried out, and those that shared its fate.
    if (came) {
        int& untold = replaced_.toTell ? toTell_ : latest_.untold;
        untold = std::max(0, untold - replaced_.untold);
    }
    replaced_ = {};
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
    latest_.answerMayCome = latest_.answerMayCome || mayHaveBeenTaken;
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
