#include "probe/device/KProbeSendBound.h"

#include "error/KErrorHandler.h"
#include "probe/device/KProbeCommunicator.h"
#include "util/KClock.h"

void KProbeSendBound::Refused(bool makesSure)
{
    newlyWaiting_ = newlyWaiting_ || sentSinceWait_;
    sentSinceWait_ = false;
    refused_ = refused_ || !makesSure;
}

void KProbeSendBound::Taken(int command, KProbeHoldBudget& budget)
{
    failures_.Taken(command);
    budget.Stands(this, failures_.InARow());
    sentSinceWait_ = true;
    newlyWaiting_ = false;
}

void KProbeSendBound::NotTaken(int command, bool wentOut, KProbeHoldBudget& budget)
{
    if (!wentOut) {
        lastMayHaveBeenTaken_ = false;
        return;
    }
    sentSinceWait_ = true;
    const KMillisecondStamp now = clock_.Now();
    const bool kit = KErrorHandler::GetInstance()->GetRootErrorCode() == KProbeCommunicator::kErrorWirelessNotResponding;
    lastMayHaveBeenTaken_ = !kit;
    failures_.NotTaken(command, kit, now);
    if (kit)
        budget.Stands(this, failures_.InARow());
    else
        budget.Held(this, own_, failures_.InARow(), now);
}

void KProbeSendBound::AskedByPc(bool carriedOut)
{
    // Nothing of this command went out yet.
    lastMayHaveBeenTaken_ = false;
    pc_.Asked(carriedOut || (failures_.InARow() == 0 && !refused_));
    // What the item found waiting was the wish before this one, which has not been tried yet: a
    // step in which the models have no turn (the probe being recovered) tells this command
    // nothing, and the next turn finds whether it waits.
    refused_ = false;
}

bool KProbeSendBound::TakeNewlyWaiting()
{
    const bool due = newlyWaiting_;
    newlyWaiting_ = false;
    return due;
}
