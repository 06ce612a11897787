#ifndef KREPORTBOUND_H
#define KREPORTBOUND_H

#include "util/KClock.h"
#include "util/KTime.h"

#include <cstdint>
#include <string>

// How often a failure that persists is written to the process's output: its first occurrence,
// then at most one occurrence a minute, each report with the count of occurrences since the one
// before. A failure tried again every second for days writes a line a minute, not a line a try,
// into the journal that an operator reads. Times are read on the clock given (not owned).
class KReportBound {
public:
    static constexpr int kIntervalMs = 60000;

    explicit KReportBound(const KClock& clock = KClock::System()) : clock_(&clock) {}

    void SetClock(const KClock& clock) { clock_ = &clock; }

    // Whether an occurrence now is to be reported: the first since the start or the last Clear,
    // or the first a minute or more after the last report.
    bool IsDue() const;

    // One more occurrence. True when it is to be reported (as IsDue said just before); the
    // count is then the occurrences since the last report, this one included, or 0 for the
    // first report of the failure, which has no last one.
    bool Occur(uint64_t& count);

    // The failure is over: its next occurrence is the first again.
    void Clear();

    // What a report adds for the count Occur gave: " (N WHAT since the last report)", or
    // nothing for the first report.
    static std::string Since(uint64_t count, const char* what);

private:
    const KClock* clock_;
    bool reported_ = false;
    KMillisecondStamp lastReport_ {};
    uint64_t occurrences_ = 0;  // since the last report
};

#endif
