// The bound on the lines a persisting failure writes: the first occurrence, then at most one a
// minute with the count since the last report, the same months after the start as at once.

#include "long_spans.h"
#include "probe/core/KReportBound.h"
#include "probe/device/manual_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Occurrences a second apart for the seconds; the counts of those reported, by their second.
std::vector<std::pair<int, uint64_t>> EverySecond(KReportBound& bound, ManualClock& clock, int seconds)
{
    std::vector<std::pair<int, uint64_t>> reported;
    for (int second = 0; second < seconds; ++second) {
        uint64_t count = 0;
        if (bound.Occur(count))
            reported.emplace_back(second, count);
        clock.Advance(1000);
    }
    return reported;
}

TEST(ReportBound, TheFirstOccurrenceThenOneAMinuteWithTheCountSince)
{
    ManualClock clock;
    KReportBound bound(clock);
    EXPECT_TRUE(bound.IsDue());
    const std::vector<std::pair<int, uint64_t>> expected = {{0, 0}, {60, 60}, {120, 60}};
    EXPECT_EQ(expected, EverySecond(bound, clock, 150));
    EXPECT_FALSE(bound.IsDue());

    // The failure ends: the next one is reported at once, and counted from there.
    bound.Clear();
    EXPECT_TRUE(bound.IsDue());
    EXPECT_EQ((std::vector<std::pair<int, uint64_t>> {{0, 0}, {60, 60}}), EverySecond(bound, clock, 61));
}

TEST(ReportBound, OccurrencesFarApartAreEachReported)
{
    ManualClock clock;
    KReportBound bound(clock);
    uint64_t count = 0;
    ASSERT_TRUE(bound.Occur(count));
    clock.Advance(59999);
    EXPECT_FALSE(bound.Occur(count));
    clock.Advance(1);
    EXPECT_TRUE(bound.Occur(count));
    EXPECT_EQ(2u, count);
    for (const LongSpan& span : LongSpans()) {
        SCOPED_TRACE(span.name);
        clock.Advance(span.ms);
        EXPECT_TRUE(bound.Occur(count));
        EXPECT_EQ(1u, count);
        clock.Advance(1000);
        EXPECT_FALSE(bound.Occur(count));
        clock.Advance(59000);
        EXPECT_TRUE(bound.Occur(count));
        EXPECT_EQ(2u, count);
    }
}

}
