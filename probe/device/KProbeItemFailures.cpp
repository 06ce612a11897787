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
    commandFailures_ = command == failingCommand_ ? commandFailures_ + 1 : 1;
    failingCommand_ = command;
    ++failures_;
    failure_ = KErrorHandler::GetInstance()->GetErrorString();
    failedAt_ = now;
    waitMs_ = InARow() == kFailuresBeforeWait ? kFirstWaitMs : kWaitMs;
}
