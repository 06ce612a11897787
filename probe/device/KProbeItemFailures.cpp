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
    // The kit let one of the commands it answered through: its spell is over.
    if (std::find(kitCommands_.begin(), kitCommands_.end(), command) != kitCommands_.end()) {
        kitSpell_ = false;
        kitCommands_.clear();
    }
}

bool KProbeItemFailures::NotTaken(int command, bool kit, const KMillisecondStamp& now)
{
    if (kit) {
        // The kit answers at once: a short spell of it costs nothing and is ridden out.
        if (!kitSpell_) {
            kitSpell_ = true;
            kitSince_ = now;
        }
        if (std::find(kitCommands_.begin(), kitCommands_.end(), command) == kitCommands_.end())
            kitCommands_.push_back(command);
        if (GetElapsedMilliseconds64(kitSince_, now) <= kKitSpellMs)
            return false;
    } else {
        // The probe is in reach.
        kitSpell_ = false;
        kitCommands_.clear();
    }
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
    return true;
}
