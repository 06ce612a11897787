#ifndef KPROBEITEMFAILURES_H
#define KPROBEITEMFAILURES_H

#include "util/KTime.h"

#include <string>

// The failures of one item of a device model (a LED, the beeper, the volume, the tip or
// temperature reads) and the item's own wait after them. After kFailuresBeforeWait failures in a
// row (InARow) the item waits: its next try comes kFirstWaitMs after the last of them (a short
// fault ends soon), and kWaitMs after each later one. Only the probe taking the item ends its failures, or a new probe, whose models
// are new.
class KProbeItemFailures {
public:
    static constexpr int kFailuresBeforeWait = 3;
    static constexpr int kFirstWaitMs = 30000;
    static constexpr int kWaitMs = 55000;

    // The item's failures in a row: its sends not taken since the probe last took one, or the
    // failures of one command since the probe last took that one (a LED whose lighting the probe
    // never takes, its dark taken between), whichever are more.
    int InARow() const;
    // Whether a send of the command tries again what failed: the command failed last of the
    // item's, and has not been taken since. Any other is a new command, the PC's wish changed.
    bool IsAgain(int command) const { return command == failingCommand_ && commandFailures_ > 0; }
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
    int failingCommand_ = 0;
    int commandFailures_ = 0;
    // The last failure, and how long after it the next try is due once the item waits.
    KMillisecondStamp failedAt_ {};
    int waitMs_ = 0;
    std::string failure_;
};

#endif
