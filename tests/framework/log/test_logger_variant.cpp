// The Windows deliverables keep no event log; the client API registers some of its texts.
#include "error/KErrorMap.h"
#include "log/KLogger.h"

#include "framework/util/temp_dir.h"

#include <gtest/gtest.h>

TEST(LoggerVariant, NoEventLog)
{
    EXPECT_EQ(KLogger::GetInstance(), nullptr);
    KLogger::LogEvent(0, 1, 2, 3, 4, 5);
    KLogger::RegisterClassName(1, "x");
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
