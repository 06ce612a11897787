#include "probe/device/KProbeSendBound.h"

#include "error/KErrorHandler.h"
#include "probe/device/KProbeCommunicator.h"
#include "util/KClock.h"

#include <algorithm>

KProbeHoldBudget::Share KProbeSendBound::Draws(int command) const
{
    using Share = KProbeHoldBudget::Share;
    if (heldTimes_ > 0 && command == heldCommand_)
        return taken_ && heldTimes_ == 1 ? Share::kFailingOrLoan : Share::kFailing;
    // An item the probe has not taken yet may be one it never takes: once it failed, what it
    // sends is paid from the failing share alone.
    if (failures_ >= 2 || (!taken_ && failures_ > 0))
        return Share::kFailing;
    return taken_ ? Share::kHiccups : Share::kFailingThenHiccups;
}

int KProbeSendBound::InARow() const
{
    return std::max(failures_, heldTimes_);
}

bool KProbeSendBound::IsPaused(const KMillisecondStamp& now) const
{
    return InARow() >= kFailuresBeforeWait && GetElapsedMilliseconds(failedAt_, now) < waitMs_;
}

bool KProbeSendBound::MayTry(const KProbeHoldBudget& budget, int command) const
{
    const KMillisecondStamp now = clock_.Now();
    return !IsPaused(now) && budget.Has(Draws(command), now);
}

bool KProbeSendBound::IsWaiting(const KProbeHoldBudget& budget) const
{
    const KMillisecondStamp now = clock_.Now();
    return IsPaused(now) || (refused_ && !budget.Has(Draws(refusedCommand_), now));
}

void KProbeSendBound::Refused(int command)
{
    refusedCommand_ = command;
    newlyWaiting_ = newlyWaiting_ || sentSinceWait_;
    sentSinceWait_ = false;
    refused_ = true;
}

void KProbeSendBound::Taken(int command)
{
    if (command == heldCommand_)
        heldTimes_ = 0;
    failures_ = 0;
    lastHeld_ = false;
    taken_ = true;
    sentSinceWait_ = true;
    kitSpell_ = false;
    refused_ = false;
    newlyWaiting_ = false;
}

void KProbeSendBound::NotTaken(int command, bool wentOut, KProbeHoldBudget& budget)
{
    refused_ = false;
    if (!wentOut) {
        lastMayHaveBeenTaken_ = false;
        return;
    }
    sentSinceWait_ = true;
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
    }
    if (InARow() == 0)
        runSince_ = now;
    if (!kit) {
        kitSpell_ = false;
        // Paid from the share the send drew on, before the failure changes which that is.
        budget.Charge(Draws(command), now);
        heldTimes_ = command == heldCommand_ ? heldTimes_ + 1 : 1;
        heldCommand_ = command;
    }
    lastHeld_ = !kit;
    failure_ = KErrorHandler::GetInstance()->GetErrorString();
    failedAt_ = now;
    ++failures_;
    // A short fault is tried again soon after its third failure; failures spread wider wait the
    // whole interval from the third on, so that no minute after a fault's first holds two.
    const bool shortFault = GetElapsedMilliseconds(runSince_, now) <= kShortFaultMs;
    waitMs_ = InARow() == kFailuresBeforeWait && shortFault ? kFirstWaitMs : kWaitMs;
}

void KProbeSendBound::CarriedOut()
{
    if (missed_)
        return;
    unreported_ = 0;
    // Only a command that heard nothing may hear of a failure that undoes it.
    carriedOut_ = !told_;
}

void KProbeSendBound::AskedByPc()
{
    // Nothing of this command went out yet.
    lastMayHaveBeenTaken_ = false;
    earlierCarriedOut_ = carriedOut_;
    carriedOut_ = false;
    told_ = false;
    unreported_ = failures_ == 0 && !refused_ ? 1 : unreported_ + 1;
}

void KProbeSendBound::FailedAtOnce(bool owes)
{
    if (unreported_ > 0)
        --unreported_;
    if (owes && lastMayHaveBeenTaken_ && earlierCarriedOut_)
        ++unreported_;
    earlierCarriedOut_ = false;
}

int KProbeSendBound::TakeUnreported(const KProbeHoldBudget& budget)
{
    if (unreported_ == 0 || (!missed_ && !IsWaiting(budget)))
        return 0;
    const int due = unreported_;
    unreported_ = 0;
    missed_ = false;
    told_ = true;
    return due;
}

bool KProbeSendBound::TakeNewlyWaiting()
{
    const bool due = newlyWaiting_;
    newlyWaiting_ = false;
    return due;
}
