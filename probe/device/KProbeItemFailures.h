#ifndef KPROBEITEMFAILURES_H
#define KPROBEITEMFAILURES_H

#include "util/KTime.h"

#include <string>
#include <vector>

// The failures of one item of a device model (a LED, the beeper, the volume, the tip or
// temperature reads) and the item's own wait after them. After kFailuresBeforeWait failures in a
// row (InARow) the item waits: its next try comes kFirstWaitMs after the last of them (a short
// fault ends soon), and kWaitMs after each later one. Only the probe taking the item ends its
// failures, or a new probe, whose models are new.
class KProbeItemFailures {
public:
    static constexpr int kFailuresBeforeWait = 3;
    static constexpr int kFirstWaitMs = 30000;
    static constexpr int kWaitMs = 55000;

    // The item's failures in a row: its sends not taken since the probe last took one, or the
    // failures of any one of its commands since the probe last took a command that had failed (a
    // LED whose lighting the probe never takes, its dark taken between; two colours never taken
    // in turns, the fall-back taken between), whichever are more. A command that has not failed for
    // kFailuresBeforeWait of the item's longer waits is no longer wanted: its failures count no
    // more from the item's next failure on.
    int InARow() const;
    // Whether the item's own wait after its failures in a row runs at the moment.
    bool IsPaused(const KMillisecondStamp& now) const;

    // The probe took the command.
    void Taken(int command);
    // The command failed at that moment (the error tree says why).
    void Failed(int command, const KMillisecondStamp& now);

    int GetFailures() const { return failures_; }
    // The last failure's time, and its error tree as KErrorHandler::GetErrorString gave it (empty
    // while the item has not failed).
    const KMillisecondStamp& GetFailedAt() const { return failedAt_; }
    const std::string& GetFailure() const { return failure_; }

private:
    int failures_ = 0;
    struct CommandFailures {
        int command;
        int failures;
        KMillisecondStamp lastAt;
    };
    // The commands that failed since the probe last took them, with their failures; no more than
    // the item has commands.
    std::vector<CommandFailures> commandFailures_;
    // The last failure, and how long after it the next try is due once the item waits.
    KMillisecondStamp failedAt_ {};
    int waitMs_ = 0;
    std::string failure_;
};

#endif
