#include "probe/device/KProbeSendBound.h"

#include "error/KErrorHandler.h"
#include "probe/device/KProbeCommunicator.h"

bool KProbeSendBound::Works() const
{
    return failures_.InARow() == 0 && own_.IsWhole(clock_.Now());
}

bool KProbeSendBound::MayGo(KProbeLoopBound& loop, int command, const KMillisecondStamp& now)
{
    if (failures_.IsPaused(now))
        return false;
    // What tries again a command that failed is bounded by the item's own waits; a new command of
    // an item that does not work needs its own share, but for the watched item, whose reads the
    // exchange kept for it bounds.
    const bool again = failures_.IsAgain(command);
    const int inARow = failures_.InARow();
    const bool works = !again && inARow == 0 && own_.IsWhole(now);
    if (!works && !again && !own_.Has(now) && !loop.IsWatched(this))
        return false;
    using Fares = KProbeLoopBound::Fares;
    const bool afterAHiccup = inARow <= 1 && (again || own_.Has(now));
    const bool betweenTries = inARow >= KProbeItemFailures::kFailuresBeforeWait;
    const Fares fares = works ? Fares::kWorking
                        : afterAHiccup ? Fares::kAfterAHiccup
                        : betweenTries ? Fares::kBetweenTries
                                       : Fares::kFailing;
    beyondTheBound_ = works && loop.GoesBeyond(this, now);
    return loop.MayGo(this, fares, now);
}

bool KProbeSendBound::PlaceInLine(const KProbeCommunicatorLink& communicator, int& place) const
{
    return communicator.GetLoopBound().PlaceInLine(this, place);
}

void KProbeSendBound::NewTurn()
{
    inTurn_ = true;
    turnShows_ = true;
    sureRefused_ = false;
    kit_.NewTurn();
}

void KProbeSendBound::EndTurn(bool atRest, bool shownAsFarAsAsked)
{
    if (!inTurn_)
        return;
    inTurn_ = false;
    pc_.LatestShows(turnShows_ && shownAsFarAsAsked);
    // What only made sure could not go: the rest of the command, should it have more to do, will
    // not go either.
    if (sureRefused_ && turnShows_ && !atRest)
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

void KProbeSendBound::NotTaken(int command, bool wentOut, bool makesSure, KProbeLoopBound& loop,
                               const KMillisecondStamp& sentAt)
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
        own_.Pay(now);
        loop.AddHeldExchange(this, sentAt, beyondTheBound_);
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
