// The Windows deliverables keep no event log; the client API registers some of its texts.
#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "error/KErrorReport.h"
#include "log/KLogger.h"

#include "framework/util/temp_dir.h"

#include <gtest/gtest.h>

TEST(LoggerVariant, NoEventLog)
{
    // Nothing that logs makes a log appear: events, names, and failures reported through the
    // error tree, which still records them.
    KLogger::LogEvent(0, 1, 2, 3, 4, 5);
    KLogger::RegisterClassName(1, "x");
    KLogger::RegisterStateName(1, 2, "y");
    KLogger::RegisterTimingPointName(1, 3, "z");
    KErrorHandler::GetInstance()->SetRootError(0, "");
    const int object = 0;
    EXPECT_EQ(KReportRoot(1902, __LINE__, &object), 1902);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 1902);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(), KErrorMap::GetInstance()->GetText(1902));
    EXPECT_EQ(KLogger::GetInstance(), nullptr);
}

TEST(LoggerVariant, RegisteredTexts)
{
    KErrorMap* map = KErrorMap::GetInstance();
#if defined(KBUILD_API)
    for (int code : {120000, 120001, 120002, 120003, 120004, 120008})
        EXPECT_EQ(map->HasText(code), 1) << code;
#else
    for (int code : {120000, 120001, 120002, 120003, 120004, 120008})
        EXPECT_EQ(map->HasText(code), 0) << code;
#endif
    EXPECT_EQ(map->HasText(120010), 0);
    EXPECT_EQ(map->HasText(120011), 0);
}

TEST(LoggerVariant, DumpsWriteNothing)
{
    TempDir dir;
    EXPECT_EQ(KLogger::WriteBinary(dir / "a.log", "x", "y"), 0);
    EXPECT_EQ(KLogger::WriteFormatted(dir / "a.txt", "x", "y"), 0);
    EXPECT_FALSE(PathExists(dir / "a.log"));
    EXPECT_FALSE(PathExists(dir / "a.txt"));
}
