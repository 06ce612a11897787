/*
 * Checks that KSplitCommandLine drops repeated and outer blanks, and that of 21 words it keeps the
 * first 14, so w13 comes last.
 */
#include "util/KProcess.h"

#include <gtest/gtest.h>

TEST(Process, CommandLineSplitsAtBlanksIntoAtMost14Words)
{
    EXPECT_EQ(KSplitCommandLine("/bin/prog  -a b "), (std::vector<std::string> {"/bin/prog", "-a", "b"}));
    EXPECT_TRUE(KSplitCommandLine("   ").empty());
    std::string many = "/bin/echo";
    for (int i = 1; i <= 20; ++i)
        many += " w" + std::to_string(i);
    const auto words = KSplitCommandLine(many);
    ASSERT_EQ(words.size(), 14u);
    EXPECT_EQ(words.back(), "w13");
}
