#include "util/KTime.h"
#include "util/KTimeStamp.h"

#include <gtest/gtest.h>

#include <chrono>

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
