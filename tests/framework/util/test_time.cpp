#include "util/KTime.h"
#include "util/KTimeStamp.h"

#include <gtest/gtest.h>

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

TEST(Elapsed, StampOfNowIsZeroAndGrowsWithSleep)
{
    // A loaded machine may hold the test between two lines for a while: "zero" is anything
    // well below a second, which still tells milliseconds from seconds or a stale stamp.
    const KMillisecondStamp stamp = KGetMillisecondStamp();
    EXPECT_LT(GetElapsedMilliseconds(stamp), 1000);
    KSleep(30);
    EXPECT_GE(GetElapsedMilliseconds(stamp), 30);

    KTimeStamp t;
    t.Start();
    EXPECT_LT(t.GetElapsedMs(), 1000);
    KSleep(20);
    EXPECT_GE(t.GetElapsedMs(), 20);
    KSleep(0);
    KSleep(-5);
}
