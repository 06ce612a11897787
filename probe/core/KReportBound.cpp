/*
 * Limits how often a lasting failure is reported, by counting occurrences between reports.
 */
#include "probe/core/KReportBound.h"

bool KReportBound::IsDue() const
{
    return !reported_ || clock_->ElapsedSince(lastReport_) >= kIntervalMs;
}

bool KReportBound::Occur(uint64_t& count)
{
    ++occurrences_;
    if (!IsDue())
        return false;
    // Failing once a second, the first report gives 0 and the one 60 seconds later 60.
    count = reported_ ? occurrences_ : 0;
    occurrences_ = 0;
    reported_ = true;
    lastReport_ = clock_->Now();
    return true;
}

void KReportBound::Clear()
{
    reported_ = false;
    occurrences_ = 0;
}

std::string KReportBound::Since(uint64_t count, const char* what)
{
    return count == 0 ? std::string() : " (" + std::to_string(count) + " " + what + " since the last report)";
}
