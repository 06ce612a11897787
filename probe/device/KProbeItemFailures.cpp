#include "probe/device/KProbeItemFailures.h"

#include "error/KErrorHandler.h"

#include <algorithm>

namespace {

// How long a command's failures count after its last: a command the model still wants is tried
// again within the item's wait and the line's delays, far sooner.
const int64_t kCommandFailuresKeptMs = int64_t {KProbeItemFailures::kFailuresBeforeWait} * KProbeItemFailures::kWaitMs;

}

int KProbeItemFailures::InARow() const
{
    int most = failures_;
    for (const CommandFailures& command : commandFailures_)
        most = std::max(most, command.failures);
    return most;
}

bool KProbeItemFailures::IsPaused(const KMillisecondStamp& now) const
{
    return InARow() >= kFailuresBeforeWait && GetElapsedMilliseconds64(failedAt_, now) < waitMs_;
}

void KProbeItemFailures::Taken(int command)
{
    failures_ = 0;
    // A command that had failed taken shows the item taken: the failures of every command end.
    // One that never failed (a LED's dark while its lighting is never taken) ends none.
    const bool hadFailed = std::any_of(commandFailures_.begin(), commandFailures_.end(),
                                       [&](const CommandFailures& failed) { return failed.command == command; });
    if (hadFailed)
        commandFailures_.clear();
}

void KProbeItemFailures::Failed(int command, const KMillisecondStamp& now)
{
    // A command no longer wanted no longer counts.
    commandFailures_.erase(std::remove_if(commandFailures_.begin(), commandFailures_.end(),
                                          [&](const CommandFailures& failed) {
                                              return GetElapsedMilliseconds64(failed.lastAt, now) >= kCommandFailuresKeptMs;
                                          }),
                           commandFailures_.end());
    const bool waitedBefore = InARow() >= kFailuresBeforeWait;
    ++failures_;
    const auto failed = std::find_if(commandFailures_.begin(), commandFailures_.end(),
                                     [&](const CommandFailures& entry) { return entry.command == command; });
    if (failed == commandFailures_.end())
        commandFailures_.push_back({command, 1, now});
    else
        *failed = {command, failed->failures + 1, now};
    failure_ = KErrorHandler::GetInstance()->GetErrorString();
    failedAt_ = now;
    // The first wait of a run of failures is short: a short fault ends soon.
    waitMs_ = waitedBefore ? kWaitMs : kFirstWaitMs;
}
