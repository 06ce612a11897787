#include "util/KClock.h"
#include "util/KTime.h"
#include "util/KTimeStamp.h"
#include "long_spans.h"
#include "probe/device/manual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>

TEST(Elapsed, RuleAgainstAGivenPresent)
{
    struct Case {
        KMillisecondStamp stamp;
        KMillisecondStamp now;
        int expected;
    };
    const Case cases[] = {
        {{100, 500}, {100, 500}, 0},
        {{100, 500}, {102, 0}, 1500},
        {{100, 999}, {101, 0}, 1},
        {{101, 0}, {100, 999}, 0},   // a second in the future
        {{100, 700}, {100, 500}, 0},  // same second, 200 ms ahead
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetElapsedMilliseconds(c.stamp, c.now), c.expected)
            << c.stamp.seconds << "." << c.stamp.milliseconds << " -> " << c.now.seconds << "." << c.now.milliseconds;
}

// A process runs for months: an elapsed time read on a clock the test drives never wraps and is
// never negative, however far apart its stamps lie, whenever the clock started (a machine up for
// weeks reads weeks on its steady clock). In an int it stops at the largest one (24.8 days),
// which is past every limit of the system; in 64 bits it is the whole time. A stamp ahead of the
// clock reads 0.
TEST(Elapsed, NeverWrapsNorTurnsNegativeOverMonths)
{
    // A negative span: the stamp lies that far ahead of the clock.
    std::vector<LongSpan> rows = LongSpansAfter({{"0", 0}, {"1 ms", 1}, {"2^31-1 ms", INT_MAX}});
    rows.insert(rows.end(), {{"1,000 days", 1000 * kDayMs}, {"1 ms ahead", -1}, {"a second ahead", -1000},
                             {"25 days ahead", -25 * kDayMs}});
    for (const int64_t startedMs : {int64_t {0}, 25 * kDayMs, 50 * kDayMs}) {
        for (const LongSpan& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", the clock started " + std::to_string(startedMs / kDayMs)
                         + " days in");
            const int64_t wide = row.ms > 0 ? row.ms : 0;
            const int narrow = wide > INT_MAX ? INT_MAX : static_cast<int>(wide);

            ManualClock clock;
            clock.Advance(startedMs + (row.ms < 0 ? -row.ms : 0));
            const KMillisecondStamp stamp = clock.Now();
            KTimeStamp timer(clock);
            timer.Start();
            clock.Advance(row.ms);

            EXPECT_EQ(GetElapsedMilliseconds(stamp, clock.Now()), narrow);
            EXPECT_EQ(GetElapsedMilliseconds64(stamp, clock.Now()), wide);
            EXPECT_EQ(clock.ElapsedSince(stamp), narrow);
            EXPECT_EQ(timer.GetElapsedMs(), narrow);
            EXPECT_EQ(timer.GetElapsedMs64(), wide);
            // The rebuild age of the probe process, and the longest limit an int holds.
            EXPECT_EQ(timer.IsPast(600000), wide > 600000);
            EXPECT_FALSE(timer.IsPast(INT_MAX));
        }
    }
}

// The fine clock of a stamp without a clock of its own (microseconds here, the performance
// counter's frequency on Windows, which may be that of the processor) gives whole milliseconds
// of any interval of months without overflowing, and 0 for one that runs backwards.
TEST(Elapsed, FineClockTicksOverMonths)
{
    struct Row {
        int64_t ticksPerSecond;
        int64_t ticks;
        int64_t milliseconds;
    };
    const int64_t kDaySeconds = 24LL * 60 * 60;
    const Row rows[] = {
        {1000000, 0, 0},
        {1000000, 999, 0},
        {1000000, 1000, 1},
        {1000000, 1000 * kDaySeconds * 1000000, 1000 * kDayMs},
        {10000000, 25 * kDaySeconds * 10000000 + 10005, 25 * kDayMs + 1},
        {3000000000, 1000 * kDaySeconds * 3000000000 + 2999999, 1000 * kDayMs + 0},
        {3000000000, 1000 * kDaySeconds * 3000000000 + 3000000, 1000 * kDayMs + 1},
        {1000000, -1, 0},
        {10000000, -25 * kDaySeconds * 10000000, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KTicksToMilliseconds(row.ticks, row.ticksPerSecond), row.milliseconds)
            << row.ticks << " ticks at " << row.ticksPerSecond << " a second";
}

// Read against the steady clock's own measure of the same interval, "zero" is no more than the
// time the test took between the two readings, however long a loaded machine held it there: a
// stale stamp or one in seconds would not fit.
TEST(Elapsed, StampOfNowIsZeroAndGrowsWithSleep)
{
    const auto before = std::chrono::steady_clock::now();
    const KMillisecondStamp stamp = KGetMillisecondStamp();
    KTimeStamp t;
    t.Start();
    const int sinceStamp = GetElapsedMilliseconds(stamp);
    const int sinceStart = t.GetElapsedMs();
    const long long interval
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
    EXPECT_LE(sinceStamp, interval + 1);
    EXPECT_LE(sinceStart, interval + 1);

    KSleep(30);
    EXPECT_GE(GetElapsedMilliseconds(stamp), 30);
    EXPECT_GE(t.GetElapsedMs(), 30);
    KSleep(0);
    KSleep(-5);
}
