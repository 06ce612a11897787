/*
 * Checks the registry that gives each error code its text and marks some codes as roots. The tests
 * of the built-in codes read the process-wide map; the others fill a map of their own, so what
 * they register does not reach other tests.
 */
#include "error/KErrorMap.h"

#include <gtest/gtest.h>

TEST(ErrorMap, SystemWideCodes)
{
    KErrorMap* map = KErrorMap::GetInstance();
    EXPECT_EQ(map->GetText(0), "No Error (T850_SUCCESS)");
    EXPECT_EQ(map->GetText(1), "Not (yet) Implemented (T850_NOT_IMPLEMENTED)");
    EXPECT_EQ(map->GetText(2), "KErrorHandler::SetError() Error \n\t Maximum Number of error messages exceeded. (ERRORTREE_MAX_REACHED)");
    EXPECT_EQ(map->HasText(3), 0);
    EXPECT_EQ(map->GetText(4), "KErrorMap::GetFirstRootEntry() or KErrorMap::GetNextRootEntry() Error \n\t (Deprecated.) (ROOTERROR_MAX_REACHED)");
}

TEST(ErrorMap, FirstNonEmptyTextWins)
{
    KErrorMap map;
    EXPECT_EQ(map.AddError(100, "first", 0), 1);
    EXPECT_EQ(map.AddError(100, "second", 1), 0);
    EXPECT_EQ(map.GetText(100), "first");

    // An empty text is accepted but leaves the code open, so a later text can still fill it.
    // AddError returns 1 when it takes the entry and 0 when the code already has a text.
    EXPECT_EQ(map.AddError(200, "", 0), 1);
    EXPECT_EQ(map.HasText(200), 0);
    EXPECT_EQ(map.GetText(200), "Undocumented error code");
    EXPECT_EQ(map.AddError(200, "later", 0), 1);
    EXPECT_EQ(map.HasText(200), 1);
    EXPECT_EQ(map.GetText(200), "later");
}

TEST(ErrorMap, UnknownCodeReadsUndocumentedAndChangesNothing)
{
    KErrorMap map;
    map.AddError(5, "five", 1);
    EXPECT_EQ(map.GetText(77), "Undocumented error code");
    EXPECT_EQ(map.GetText(77), "Undocumented error code");
    // Looking up 77 must not insert it, or it would turn up in exports as a registered code.
    EXPECT_EQ(map.GetTexts().size(), 1u);
}

TEST(ErrorMap, TextWithDetailsAppendsTheAssignmentsInParentheses)
{
    EXPECT_EQ(KErrorMap::GetInstance()->GetTextWithDetails(1, "$filepath=\"a.xml\""),
              "Not (yet) Implemented (T850_NOT_IMPLEMENTED)($filepath=\"a.xml\")");
}

TEST(ErrorMap, TextWithNumberFillsTheDirective)
{
    KErrorMap map;
    map.AddError(700, "socket error %d occurred", 1);
    map.AddError(701, "no directive", 1);
    EXPECT_EQ(map.GetText(700, -42), "socket error -42 occurred");
    EXPECT_EQ(map.GetText(701, 3), "no directive");
}

TEST(ErrorMap, RootIterationAscendsThenGivesFour)
{
    KErrorMap map;
    map.AddError(1000, "a", 1);
    map.AddError(1, "b", 1);
    map.AddError(0, "c", 1);
    map.AddError(1001, "d", 0);
    map.AddError(1001, "e", 1);  // a later root flag for a code with a text is ignored

    // 4 is the end mark of the iteration, so a loop runs until it sees 4. It comes back before a
    // start, after the last root and for an empty map.
    EXPECT_EQ(map.GetNextRootEntry(), 4);  // never started
    EXPECT_EQ(map.GetFirstRootEntry(), 0);
    EXPECT_EQ(map.GetNextRootEntry(), 1);
    EXPECT_EQ(map.GetNextRootEntry(), 1000);
    EXPECT_EQ(map.GetNextRootEntry(), 4);
    EXPECT_EQ(map.GetNextRootEntry(), 4);

    KErrorMap empty;
    EXPECT_EQ(empty.GetFirstRootEntry(), 4);
    EXPECT_EQ(empty.GetNextRootEntry(), 4);
}
