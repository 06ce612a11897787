#include "probe/device/KProbeSendBound.h"

#include "error/KErrorHandler.h"
#include "probe/device/KProbeCommunicator.h"
#include "util/KClock.h"

void KProbeSendBound::Taken(int command, KProbeHoldBudget& budget)
{
    if (command == chargedCommand_ && charged_ > 0) {
        budget.GiveBack(charged_);
        charged_ = 0;
    }
    failures_ = 0;
    lastHeld_ = false;
    kitSpell_ = false;
    newlyWaiting_ = false;
}

bool KProbeSendBound::IsWaiting(const KProbeHoldBudget& budget) const
{
    if (failures_ == 0 && charged_ == 0)
        return false;
    const KMillisecondStamp now = clock_.Now();
    if (failures_ >= kFailuresBeforeWait && GetElapsedMilliseconds(failedAt_, now) < waitMs_)
        return true;
    return IsRisky() && !budget.MayRisk(now);
}

int KProbeSendBound::TakeUnreported(const KProbeHoldBudget& budget)
{
    if (unreported_ == 0 || (!missed_ && !IsWaiting(budget)))
        return 0;
    const int due = unreported_;
    unreported_ = 0;
    missed_ = false;
    return due;
}

bool KProbeSendBound::TakeNewlyWaiting()
{
    const bool due = newlyWaiting_;
    newlyWaiting_ = false;
    return due;
}

void KProbeSendBound::NotTaken(int command, bool wentOut, KProbeHoldBudget& budget)
{
    if (!wentOut) {
        lastMayHaveBeenTaken_ = false;
        return;
    }
    const KMillisecondStamp now = clock_.Now();
    const bool kit = KErrorHandler::GetInstance()->GetRootErrorCode() == KProbeCommunicator::kErrorWirelessNotResponding;
    lastMayHaveBeenTaken_ = !kit;
    if (kit) {
        // The kit answers at once: a short spell of it costs nothing and is ridden out.
        if (!kitSpell_) {
            kitSpell_ = true;
            kitSince_ = now;
        }
        if (GetElapsedMilliseconds(kitSince_, now) <= kKitSpellMs)
            return;
    } else {
        kitSpell_ = false;
        budget.Charge(now);
        if (command != chargedCommand_)
            charged_ = 0;
        chargedCommand_ = command;
        ++charged_;
    }
    lastHeld_ = !kit;
    failure_ = KErrorHandler::GetInstance()->GetErrorString();
    failedAt_ = now;
    if (++failures_ < kFailuresBeforeWait)
        return;
    newlyWaiting_ = newlyWaiting_ || failures_ == kFailuresBeforeWait;
    waitMs_ = failures_ == kFailuresBeforeWait ? kFirstWaitMs : kWaitMs;
}
