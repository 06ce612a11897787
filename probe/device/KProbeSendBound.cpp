#include "probe/device/KProbeSendBound.h"

#include "error/KErrorHandler.h"
#include "probe/device/KProbeCommunicator.h"

void KProbeSendBound::NewTurn()
{
    inTurn_ = true;
    turnShows_ = true;
    sureRefused_ = false;
    kit_.NewTurn();
}

void KProbeSendBound::EndTurn(const KProbeItemReport& report)
{
    if (!inTurn_)
        return;
    inTurn_ = false;
    if (report.missed)
        pc_.LatestMissed();
    else if (report.carriedOut)
        pc_.LatestCarriedOut();
    pc_.LatestShows(turnShows_ && report.asFarAsAsked);
    // What only made sure could not go: the rest of the command, should it have more to do, will
    // not go either.
    if (sureRefused_ && turnShows_ && !report.atRest)
        pc_.LatestWaits();
}

void KProbeSendBound::Refused(bool makesSure)
{
    newlyWaiting_ = newlyWaiting_ || sentSinceWait_;
    sentSinceWait_ = false;
    // A send that only makes sure leaves the probe showing what the model wants.
    sureRefused_ = sureRefused_ || makesSure;
    if (!makesSure) {
        turnShows_ = false;
        pc_.LatestWaits();
    }
}

void KProbeSendBound::Taken(int command)
{
    failures_.Taken(command);
    kit_.Taken(command);
    sentSinceWait_ = true;
    newlyWaiting_ = false;
    if (!inTurn_)
        pc_.LatestShows(true);
}

void KProbeSendBound::NotTaken(int command, bool wentOut, bool makesSure)
{
    // What only made sure asked what the probe was last known to show: it shows that whether or
    // not it took the send.
    turnShows_ = turnShows_ && makesSure;
    if (!wentOut) {
        lastMayHaveBeenTaken_ = false;
        return;
    }
    sentSinceWait_ = true;
    // The failure counts from its end, once its wait ran out; the exchange held the loop from
    // the send on.
    const KMillisecondStamp now = clock_.Now();
    const bool kit = KErrorHandler::GetInstance()->GetRootErrorCode() == KProbeCommunicator::kErrorWirelessNotResponding;
    lastMayHaveBeenTaken_ = !kit;
    if (kit) {
        if (kit_.Answered(command, now))
            failures_.Failed(command, now);
    } else {
        kit_.End();
        failures_.Failed(command, now);
    }
    if (!makesSure)
        pc_.LatestSendFailed(failures_.InARow(), !kit);
}

void KProbeSendBound::AskedByPc()
{
    // Nothing of this command went out yet.
    lastMayHaveBeenTaken_ = false;
    pc_.Asked();
}

bool KProbeSendBound::TakeNewlyWaiting()
{
    const bool due = newlyWaiting_;
    newlyWaiting_ = false;
    return due;
}
