#include "probe/device/KProbeItemFailures.h"

#include "error/KErrorHandler.h"

#include <algorithm>

int KProbeItemFailures::InARow() const
{
    return std::max(failures_, commandFailures_);
}

bool KProbeItemFailures::IsPaused(const KMillisecondStamp& now) const
{
    return InARow() >= kFailuresBeforeWait && GetElapsedMilliseconds64(failedAt_, now) < waitMs_;
}

void KProbeItemFailures::Taken(int command)
{
    if (command == failingCommand_)
        commandFailures_ = 0;
    failures_ = 0;
}

void KProbeItemFailures::Failed(int command, const KMillisecondStamp& now)
{
    if (InARow() == 0)
        runSince_ = now;
    commandFailures_ = command == failingCommand_ ? commandFailures_ + 1 : 1;
    failingCommand_ = command;
    ++failures_;
    failure_ = KErrorHandler::GetInstance()->GetErrorString();
    failedAt_ = now;
    // A short fault is tried again soon after its third failure; failures spread wider wait the
    // whole interval from the third on, so that no minute after a fault's first holds two.
    const bool shortFault = GetElapsedMilliseconds64(runSince_, now) <= kShortFaultMs;
    waitMs_ = InARow() == kFailuresBeforeWait && shortFault ? kFirstWaitMs : kWaitMs;
}
