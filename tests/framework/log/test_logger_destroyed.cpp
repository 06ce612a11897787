/*
 * Destroys the logger and then makes the logging and naming calls, which must all return quietly,
 * as must a second destroy. The process is left without a logger for whatever runs next.
 */
#include "log/KLogger.h"

#include <gtest/gtest.h>

TEST(LoggerDestroyed, EveryOperationIsANoOpWithoutALogger)
{
    ASSERT_NE(KLogger::GetInstance(), nullptr);
    KLogger::DestroyInstance();
    EXPECT_EQ(KLogger::GetInstance(), nullptr);
    KLogger::LogEvent(0, 1, 2, 3, 4, 5);
    KLogger::RegisterClassName(1, "x");
    KLogger::RegisterStateName(1, 2, "x");
    KLogger::RegisterTimingPointName(1, 2, "x");
    KLogger::RegisterObjectName(nullptr, "x");
    KLogger::RegisterThreadName("x");
    KLogger::RegisterEventTypeDescription(9, "x");
    KLogger::UnregisterObject(nullptr);
    KLogger::DestroyInstance();
    EXPECT_EQ(KLogger::GetInstance(), nullptr);
}
