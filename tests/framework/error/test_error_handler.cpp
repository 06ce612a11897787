/*
 * Checks the error tree: the root at index 0, cascades behind it in the order they were added, and
 * the forms in which the tree is read out or rebuilt from a string. Most tests build a tree of
 * their own. The tests of KErrorTreeCall and of the report functions work on the process-wide tree
 * instead, so they depend on what they put there first. Where logging matters, the tests look at
 * the newest records of the shared logger and compare its count before and after.
 */
#include "error/KErrorHandler.h"
#include "error/KErrorReport.h"
#include "error/KErrorTreeCall.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "framework/log/event_log_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

namespace {

// The byte between the fields of an error string. It is joined on with + because in a literal the
// hex digits of a following code, as in 1901, would be read as part of the escape.
const std::string kSep(1, '\xA7');

// The record written back places before the newest one. The records form a ring whose newest slot
// is count modulo capacity: with a capacity of 8 and a count of 10, back 0 reads slot 2 and back 1
// reads slot 1. It needs more than back records written, and back below the capacity.
const KLogRecord& LastRecord(uint32_t back = 0)
{
    KLogger* logger = KLogger::GetInstance();
    return logger->GetRecords()[(logger->GetCount() - back) % logger->GetCapacity()];
}

}

TEST(ErrorTree, EmptyTreeReadsCodeZeroAndNoText)
{
    KErrorHandler tree;
    EXPECT_EQ(tree.GetLastIndex(), -1);
    // Indexes below, at and above the range all give the same neutral answer, so a reader need not
    // check for an empty tree first.
    for (int i : {-5, 0, 3, 1000}) {
        EXPECT_EQ(tree.GetErrorCodeAt(i), 0);
        EXPECT_EQ(tree.GetErrorTextAt(i), "");
    }
    EXPECT_EQ(tree.GetRootErrorCode(), 0);
    EXPECT_EQ(tree.GetErrorString(), "");
    EXPECT_EQ(tree.GetErrorCodeList(-1), "");
}

TEST(ErrorTree, RootThenCascades)
{
    KErrorHandler tree;
    tree.SetError(55, "first");  // on an empty tree it becomes the root
    EXPECT_EQ(tree.GetLastIndex(), 0);
    // A root error starts the tree afresh: the 55 from above is gone, as the searches at the end
    // confirm.
    tree.SetRootError(10, "root");
    tree.SetError(11, "up");
    tree.SetError(12, "further");
    EXPECT_EQ(tree.GetLastIndex(), 2);
    EXPECT_EQ(tree.GetRootErrorCode(), 10);
    EXPECT_EQ(tree.GetRootErrorText(), "root");
    // An index out of range is moved to the nearest entry: -5 reads the root and 1000 the last
    // cascade.
    EXPECT_EQ(tree.GetErrorCodeAt(-5), 10);
    EXPECT_EQ(tree.GetErrorCodeAt(1000), 12);
    EXPECT_EQ(tree.GetErrorTextAt(1), "up");

    // -7 is a value no search gives, so it shows that FindError writes the index only when it
    // finds the code.
    int index = -7;
    EXPECT_EQ(tree.FindError(12, index), 1);
    EXPECT_EQ(index, 2);
    index = -7;
    EXPECT_EQ(tree.FindError(55, index), 0);
    EXPECT_EQ(index, -7);
    EXPECT_EQ(tree.HasError(11), 1);
    EXPECT_EQ(tree.HasError(55), 0);
}

TEST(ErrorTree, HasErrorOfClassCoversTheClassBand)
{
    KErrorHandler tree;
    // A class is the code divided by 100, so class 19 is 1900 to 1999. 2000 and 1899 lie just
    // outside on either side, and only 1902 makes the class present.
    tree.SetRootError(2000, "");
    tree.SetError(1899, "");
    EXPECT_EQ(tree.HasErrorOfClass(19), 0);
    tree.SetError(1902, "");
    EXPECT_EQ(tree.HasErrorOfClass(19), 1);
    EXPECT_EQ(tree.HasErrorOfClass(20), 1);
}

TEST(ErrorTree, FullTreeKeepsTheFirst99AndMarksTheLast)
{
    KErrorHandler tree;
    tree.SetRootError(1, "root");
    for (int i = 0; i < 150; ++i)
        tree.SetError(1000 + i, "cascade " + std::to_string(i));
    EXPECT_EQ(tree.GetLastIndex(), 99);
    EXPECT_EQ(tree.GetErrorCodeAt(0), 1);
    // Of the 150 cascades the first 98 stay, codes 1000 to 1097 at indexes 1 to 98. The last of
    // the 100 places holds the marker, code 2, instead of a cascade.
    for (int i = 1; i <= 98; ++i)
        EXPECT_EQ(tree.GetErrorCodeAt(i), 1000 + i - 1);
    EXPECT_EQ(tree.GetErrorCodeAt(99), 2);
    EXPECT_EQ(tree.GetErrorTextAt(99), "Maximum Number of Error Messages exceeded. (ERRORTREE_MAX_REACHED)");

    // Exactly 100 entries is not yet a cut chain.
    KErrorHandler exact;
    // The root and 99 cascades fill the tree exactly. Index 99 still holds the real code 5099, so
    // the marker appears only when a further entry comes.
    exact.SetRootError(1, "root");
    for (int i = 1; i < 100; ++i)
        exact.SetError(5000 + i, "");
    EXPECT_EQ(exact.GetErrorCodeAt(99), 5099);
}

TEST(ErrorTree, ErrorStringLayout)
{
    KErrorHandler tree;
    tree.SetRootError(0, "No Error (T850_SUCCESS)");
    // Code and text alternate with one separator between fields and none at the end.
    EXPECT_EQ(tree.GetErrorString(), "0" + kSep + "No Error (T850_SUCCESS)");
    tree.SetRootError(1900, "x");
    tree.SetError(1901, "y");
    EXPECT_EQ(tree.GetErrorString(), "1900" + kSep + "x" + kSep + "1901" + kSep + "y");
}

TEST(ErrorTree, ErrorStringRoundTripsByteForByteAndLogsEachEntry)
{
    K_REQUIRE_EVENT_LOG();
    KErrorHandler source;
    // The entries cover a negative code, line breaks within a text, an empty text in the middle,
    // the largest int and a semicolon, none of which may be changed on the way.
    source.SetRootError(-42, "root text\n\twith a tab");
    source.SetError(1901, "");
    source.SetError(2147483647, "last ; text");
    const std::string text = source.GetErrorString();

    // Taken after the source tree is built. The three records counted below all come from
    // SetErrorsFromString, one for each entry; the SetRootError on the copy adds none.
    const uint32_t before = KLogger::GetInstance()->GetCount();
    KErrorHandler copy;
    copy.SetRootError(7, "old");
    copy.SetErrorsFromString(text);
    EXPECT_EQ(copy.GetErrorString(), text);
    EXPECT_EQ(copy.GetLastIndex(), 2);

    EXPECT_EQ(KLogger::GetInstance()->GetCount() - before, 3u);
    EXPECT_EQ(LastRecord(2).eventType, kLogRootError);
    EXPECT_EQ(LastRecord(2).code, -42);
    EXPECT_EQ(LastRecord(1).eventType, kLogCascadeError);
    EXPECT_EQ(LastRecord(0).code, 2147483647);
    // The class is again the code divided by 100, here 2147483647 / 100.
    EXPECT_EQ(LastRecord(0).classNumber, 21474836);
}

TEST(ErrorTree, MalformedErrorStrings)
{
    struct Case {
        std::string text;
        std::string expected;  // the tree's string afterwards
    };
    // The fields are read as pairs of code and text. A code is read like a number at the start of
    // its field: blanks are skipped, reading stops at the first other character, and no digits
    // give 0. Three separators alone make four empty fields, so two entries with code 0 and no
    // text. A string with no separator leaves the tree as it was.
    const Case cases[] = {
        {"no separator at all", "5" + kSep + "kept"},
        {"12" + kSep, "12" + kSep},
        {"12" + kSep + "a" + kSep + "13", "12" + kSep + "a"},                            // trailing code dropped
        {"abc" + kSep + "t", "0" + kSep + "t"},                                           // no digits
        {"  -7x" + kSep + "t" + kSep + kSep + "u", "-7" + kSep + "t" + kSep + "0" + kSep + "u"},
        {"99999999999999" + kSep + "t", "2147483647" + kSep + "t"},                       // clamped
        {kSep, "0" + kSep},
        {kSep + kSep + kSep, "0" + kSep + kSep + "0" + kSep},
    };
    for (const Case& c : cases) {
        KErrorHandler tree;
        // A known entry beforehand shows whether the string replaced the tree or left it alone.
        tree.SetRootError(5, "kept");
        tree.SetErrorsFromString(c.text);
        EXPECT_EQ(tree.GetErrorString(), c.expected) << c.text;
    }
}

TEST(ErrorTree, CodeLists)
{
    KErrorHandler tree;
    tree.SetRootError(1900, "");
    tree.SetError(1901, "");
    tree.SetError(1902, "");
    // This list runs from the newest entry back to the root; GetErrorCodeListRootFirst gives the
    // opposite order. Lengths of -1 and 0 mean no line breaks.
    EXPECT_EQ(tree.GetErrorCodeList(-1), "1902:1901:1900");
    EXPECT_EQ(tree.GetErrorCodeListRootFirst(), "1900:1901:1902");
    EXPECT_EQ(tree.GetErrorCodeList(0), "1902:1901:1900");
    // The break goes in behind a colon, so no code is split, and a line may be longer than the
    // length asked for: 1901:1900 has nine characters.
    EXPECT_EQ(tree.GetErrorCodeList(6), "1902:\n1901:1900");
    // A ":" standing exactly at a multiple of the line length still takes the break.
    EXPECT_EQ(tree.GetErrorCodeList(4), "1902:\n1901:1900");
    tree.SetError(1903, "");
    EXPECT_EQ(tree.GetErrorCodeList(5), "1903:\n1902:\n1901:1900");
}

// A call whose every failure starts a tree of its own, made after an earlier failure's tree
// 10:11: whatever it adds first starts the new tree, a cascade entry as well as a root; a call
// that succeeds, or adds nothing, leaves the earlier tree; a failure that added nothing leaves
// an empty one. A call within a call belongs to the outer one.
TEST(ErrorTreeCall, AFailedCallsTreeHoldsNothingOfAnEarlierCall)
{
    const struct {
        const char* name;
        std::function<int(KErrorHandler&)> call;
        const char* codes;  // root first, after the call
    } rows[] = {
        {"a cascade entry alone", [](KErrorHandler& t) { t.SetError(8100, "out of range"); return 1; }, "8100"},
        {"a root and a cascade", [](KErrorHandler& t) { t.SetRootError(2000, "r"); t.SetError(35314, "c"); return 1; },
         "2000:35314"},
        {"two cascade entries", [](KErrorHandler& t) { t.SetError(17003, "a"); t.SetError(35300, "b"); return 1; },
         "17003:35300"},
        {"a failure that adds nothing", [](KErrorHandler&) { return 1; }, ""},
        {"a success that adds nothing", [](KErrorHandler&) { return 0; }, "10:11"},
        {"a success that meets a failure on its way", [](KErrorHandler& t) { t.SetError(2000, "w"); return 0; },
         "2000"},
        {"a call within the call, after a cascade of the outer one",
         [](KErrorHandler& t) {
             // The outer call's own cascade has already replaced 10:11. The inner call must not
             // start yet another tree, or 7400 would be lost.
             t.SetError(7400, "outer");
             KErrorTreeCall inner;
             t.SetError(8100, "inner");
             return inner.Result(1);
         },
         "7400:8100"},
        {"a failed call within a call that fails with nothing added",
         [](KErrorHandler&) {
             KErrorTreeCall inner;
             return inner.Result(1);
         },
         ""},
    };
    // KErrorTreeCall is given no tree, so the rows must add to the process-wide one.
    KErrorHandler& tree = *KErrorHandler::GetInstance();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tree.SetRootError(10, "earlier root");
        tree.SetError(11, "earlier cascade");
        {
            // The block ends the call before the tree is read, so the checks see what remains once
            // the call is over. A result other than 0 counts as a failure.
            KErrorTreeCall call;
            call.Result(row.call(tree));
        }
        EXPECT_EQ(tree.GetErrorCodeListRootFirst(), row.codes);
        // Outside a call an entry adds to the tree as ever.
        const int last = tree.GetLastIndex();
        // After a row that leaves the tree empty, last is -1 and this entry lands at index 0.
        tree.SetError(12, "after");
        EXPECT_EQ(tree.GetLastIndex(), last + 1);
        EXPECT_EQ(tree.GetErrorCodeAt(last + 1), 12);
    }

    // A call an exception leaves counts as failed.
    tree.SetRootError(10, "earlier root");
    try {
        // The exception skips Result, so only the destructor, run while the stack unwinds, can
        // tell that the call failed.
        KErrorTreeCall call;
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(tree.GetLastIndex(), -1);
}

TEST(ErrorReport, RootCascadeAndDismissFollowTheConvention)
{
    K_REQUIRE_EVENT_LOG();
    KLogger* logger = KLogger::GetInstance();
    const int object = 0;
    // The report functions return the code they are given, so a caller can report and return in
    // one statement. Code 0 is reported like the others and becomes the root.
    EXPECT_EQ(KReportRoot(0, 10, &object), 0);
    EXPECT_EQ(LastRecord().eventType, kLogRootError);
    EXPECT_EQ(LastRecord().number, 10);
    EXPECT_EQ(LastRecord().object, KLogger::Identity(&object));

    EXPECT_EQ(KReportCascade(1001, 20, &object), 1001);
    EXPECT_EQ(LastRecord().eventType, kLogCascadeError);
    EXPECT_EQ(LastRecord().classNumber, 10);

    const uint32_t before = logger->GetCount();
    // A dismissed error is only logged: the tree below still reads 0:1001. Its class is the 33
    // passed in, not the 10 that code 1001 would give.
    KReportDismissed(1001, 33, 30, nullptr);
    EXPECT_EQ(logger->GetCount(), before + 1);
    EXPECT_EQ(LastRecord().eventType, kLogDismissedError);
    EXPECT_EQ(LastRecord().classNumber, 33);

    KErrorHandler* tree = KErrorHandler::GetInstance();
    EXPECT_EQ(tree->GetErrorCodeListRootFirst(), "0:1001");
    EXPECT_EQ(tree->GetRootErrorText(), "No Error (T850_SUCCESS)");

    // The details follow the registered text in parentheses, the form from which user messages
    // take their placeholder values.
    EXPECT_EQ(KReportRootWithDetails(1, "$filepath=\"a b\"", 40, nullptr), 1);
    EXPECT_EQ(tree->GetRootErrorText(), "Not (yet) Implemented (T850_NOT_IMPLEMENTED)($filepath=\"a b\")");
}
