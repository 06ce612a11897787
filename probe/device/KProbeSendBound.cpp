#include "probe/device/KProbeSendBound.h"

#include "error/KErrorHandler.h"
#include "probe/device/KProbeCommunicator.h"

void KProbeSendBound::NewTurn()
{
    SettleAnswer();
    inTurn_ = true;
    turnShows_ = true;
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
}

void KProbeSendBound::Refused(bool makesSure)
{
    newlyWaiting_ = newlyWaiting_ || sentSinceWait_;
    sentSinceWait_ = false;
    // A send that only makes sure leaves the probe showing what the model wants. One the PC's
    // command makes at once, between the item's turns, waits for the item's next turn to tell
    // whether it may go: that turn may come only after another item's recovery held the loop.
    if (!makesSure && inTurn_) {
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
    if (!wentOut) {
        // What only made sure asked what the probe was last known to show, and it did not go.
        turnShows_ = turnShows_ && makesSure;
        lastMayHaveBeenTaken_ = false;
        return;
    }
    sentSinceWait_ = true;
    // The failure counts from its end, once its wait ran out; the exchange held the loop from
    // the send on.
    const KMillisecondStamp now = clock_.Now();
    const bool kit = KErrorHandler::GetInstance()->GetRootErrorCode() == KProbeCommunicator::kErrorWirelessNotResponding;
    lastMayHaveBeenTaken_ = !kit;
    unsettledCall_ = kit ? unsettledCall_ : lastCall_;
    if (kit) {
        if (kit_.Answered(command, now))
            failures_.Failed(command, now);
    } else {
        kit_.End();
        failures_.Failed(command, now);
    }
    // What only made sure asked what the probe was last known to show: it shows that whether or
    // not it took the send, unless an answer that comes late says otherwise.
    if (makesSure)
        return;
    turnShows_ = false;
    pc_.LatestSendFailed(failures_.InARow(), !kit);
}

void KProbeSendBound::SettleAnswer()
{
    if (unsettledCall_ == 0 || communicator_ == nullptr || communicator_->GetCommandsSent() <= unsettledCall_)
        return;
    pc_.AnswerSettled(communicator_->WasTakenLate(unsettledCall_));
    unsettledCall_ = 0;
}

int KProbeSendBound::TakeNotices()
{
    SettleAnswer();
    return pc_.TakeNotices();
}

void KProbeSendBound::AskedByPc()
{
    SettleAnswer();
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
