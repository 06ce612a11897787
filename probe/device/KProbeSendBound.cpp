#include "probe/device/KProbeSendBound.h"

#include "error/KErrorHandler.h"
#include "probe/device/KProbeCommunicator.h"

void KProbeSendBound::Renew(bool askedByPc)
{
    sends_ = 0;
    givenUp_ = false;
    unreported_ = false;
    askedByPc_ = askedByPc;
}

bool KProbeSendBound::TakeGivenUp()
{
    const bool due = unreported_;
    unreported_ = false;
    return due;
}

void KProbeSendBound::NotTaken(bool wentOut)
{
    lastMayHaveBeenTaken_ =
        wentOut && KErrorHandler::GetInstance()->GetRootErrorCode() != KProbeCommunicator::kErrorWirelessNotResponding;
    if (!wentOut || ++sends_ < kMostSends)
        return;
    givenUp_ = true;
    unreported_ = true;
    failure_ = KErrorHandler::GetInstance()->GetErrorString();
}
