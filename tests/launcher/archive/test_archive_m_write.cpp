// The text archive's statements byte for byte, its refusals, and its error table.
#include "error/KErrorMap.h"
#include "geometry/FltMatrix.h"
#include "launcher/archive/KArchiveM.h"
#include "text_archive.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Pins the exact text of each statement the archive writes, the calls it refuses, and its
// registered error texts. The tables pair a call with the text or code it must give, and a loop
// runs each call on an archive of its own. The state that matters is the list of names: an archive
// remembers those written since its output stream was selected and refuses a second use until the
// next selection. The refusal tests therefore write x first, then check that neither the text nor
// the list has changed. The error table is compared with the shared error map, root codes
// included.
FltMatrix Matrix2x2()
{
    FltMatrix F(2, 2);
    F(0, 0) = 1;
    F(0, 1) = 2;
    F(1, 0) = 3;
    F(1, 1) = 4;
    return F;
}

// One call and the whole text it must leave in the stream. A std::function lets a single table
// hold writes of every type, and lets one case make several writes and return the sum of their
// results.
struct Golden {
    const char* what;
    std::function<int(KArchiveM&)> write;
    std::string text;
};

}

TEST(TextArchiveWriter, TypeAndPrecision)
{
    KArchiveM archive;
    EXPECT_EQ(archive.GetArchiveType(), "M");
    // Two archives, one of them a temporary, refer to one and the same string.
    EXPECT_EQ(&archive.GetArchiveType(), &KArchiveM().GetArchiveType());
    std::ostringstream out;
    archive.SelectOutputStream(&out);
    // Four decimals apply until SetPrecision() is called.
    EXPECT_EQ(archive.WriteObject("a", 2.5), 0);
    archive.SetPrecision(1);
    // 2.25 is exact in binary and lies half way between 2.2 and 2.3; it goes to the even digit.
    EXPECT_EQ(archive.WriteObject("b", 2.25f), 0);
    archive.SetPrecision(0);
    // Without decimals the point goes too, and -0.75 rounds to -1.
    EXPECT_EQ(archive.WriteObject("c", -0.75), 0);
    EXPECT_EQ(out.str(), "a = 2.5000;\nb = 2.2;\nc = -1;\n");
}

// Arrays of numbers stand one to a line and are closed with ]', since line breaks do not separate
// rows: the reader takes the values as one row and the ' makes them a column. Matrix rows end in a
// semicolon instead. A write without a name leaves out the name, the "=" and the closing semicolon
// with its line end, so such values follow each other with nothing between.
TEST(TextArchiveWriter, GoldenStatements)
{
    const int ints[] = {1, -2};
    const int matrix[] = {1, 2, 3, 4, 5, 6};
    // Of unequal length: the shorter text is padded with a blank to the width of the longer,
    // giving 'ab ' and 'cde'.
    const std::string texts[] = {"ab", "cde"};
    // The width is that of the longest text, 3, so the empty one becomes three blanks.
    const std::string ragged[] = {"a", "bcd", ""};
    const double doubles[] = {0.5};
    // The length is given because a literal alone would end at the NUL; the string really holds
    // five characters, and it is the writer that cuts it to ab.
    const std::string nul("ab\0cd", 5);
    // A long is right-aligned in ten characters, which is a least width only: -2147483648 takes
    // eleven. A literal has a case of its own because the language prefers turning a pointer into
    // bool over making a std::string of it, and a bool is refused. A negative count writes the
    // same as a count of 0.
    const Golden cases[] = {
        {"int", [](KArchiveM& a) { return a.WriteObject("x", -12); }, "x = -12;\n"},
        {"long, right-aligned in ten", [](KArchiveM& a) { return a.WriteObject("t", 7L); }, "t =          7;\n"},
        {"double", [](KArchiveM& a) { return a.WriteObject("v", 2.5); }, "v = 2.5000;\n"},
        {"text", [](KArchiveM& a) { return a.WriteObject("s", std::string("abc")); }, "s = 'abc';\n"},
        {"int array", [&](KArchiveM& a) { return a.WriteObject("a", ints, 2); }, "a = [ \n1\n-2\n]';\n"},
        {"text array", [&](KArchiveM& a) { return a.WriteObject("s", texts, 2); }, "s = [ \n'ab '\n'cde'\n];\n"},
        {"int matrix", [&](KArchiveM& a) { return a.WriteObject("m", matrix, 3, 6); },
         "m = [ \n1 2 3 ;\n4 5 6 ;\n];\n"},
        {"FltMatrix", [](KArchiveM& a) { return a.WriteObject("F", Matrix2x2()); },
         "F = [ \n1.0000 2.0000 ;\n3.0000 4.0000 ;\n];\n"},
        {"char -1", [](KArchiveM& a) { return a.WriteObject("c", static_cast<char>(-1)); }, "c = -1;\n"},
        {"unsigned char 255", [](KArchiveM& a) { return a.WriteObject("c", static_cast<unsigned char>(255)); },
         "c = 255;\n"},
        {"short -32768", [](KArchiveM& a) { return a.WriteObject("h", static_cast<short>(-32768)); },
         "h = -32768;\n"},
        {"unsigned short", [](KArchiveM& a) { return a.WriteObject("h", static_cast<unsigned short>(65535)); },
         "h = 65535;\n"},
        {"unsigned int", [](KArchiveM& a) { return a.WriteObject("u", 4294967295u); }, "u = 4294967295;\n"},
        {"unsigned long fills ten", [](KArchiveM& a) { return a.WriteObject("u", 4294967295UL); },
         "u = 4294967295;\n"},
        {"long takes eleven", [](KArchiveM& a) { return a.WriteObject("l", static_cast<long>(INT32_MIN)); },
         "l = -2147483648;\n"},
        {"float 0.1", [](KArchiveM& a) { return a.WriteObject("f", 0.1f); }, "f = 0.1000;\n"},
        {"double 0.1", [](KArchiveM& a) { return a.WriteObject("f", 0.1); }, "f = 0.1000;\n"},
        {"quote kept", [](KArchiveM& a) { return a.WriteObject("s", std::string("it's")); }, "s = 'it's';\n"},
        {"empty text", [](KArchiveM& a) { return a.WriteObject("s", std::string()); }, "s = '';\n"},
        {"text cut at NUL", [&](KArchiveM& a) { return a.WriteObject("s", nul); }, "s = 'ab';\n"},
        {"literal is text", [](KArchiveM& a) { return a.WriteObject("s", "lit"); }, "s = 'lit';\n"},
        {"empty array", [&](KArchiveM& a) { return a.WriteObject("a", ints, 0); }, "a = [ \n]';\n"},
        {"negative count", [&](KArchiveM& a) { return a.WriteObject("a", ints, -3); }, "a = [ \n]';\n"},
        {"ragged texts", [&](KArchiveM& a) { return a.WriteObject("s", ragged, 3); },
         "s = [ \n'a  '\n'bcd'\n'   '\n];\n"},
        {"matrix of size 0", [&](KArchiveM& a) { return a.WriteObject("m", matrix, 3, 0); }, "m = [ \n];\n"},
        {"empty FltMatrix", [](KArchiveM& a) { return a.WriteObject("F", FltMatrix()); }, "F = [ \n];\n"},
        {"anonymous array", [&](KArchiveM& a) { return a.WriteObject("", doubles, 1); }, "[ \n0.5000\n]'"},
        {"anonymous matrix", [&](KArchiveM& a) { return a.WriteObject("", matrix, 2, 2); }, "[ \n1 2 ;\n]"},
        {"anonymous texts", [&](KArchiveM& a) { return a.WriteObject("", texts, 1); }, "[ \n'ab'\n]"},
        {"anonymous values run together",
         [](KArchiveM& a) { return a.WriteObject("", 1) + a.WriteObject("", 2) + a.WriteObject("", 3); }, "123"},
    };
    for (const Golden& c : cases) {
        // A new writer each time, because the cases use the same few names again and again.
        TextWriter w;
        EXPECT_EQ(c.write(w.Archive()), 0) << c.what;
        EXPECT_EQ(w.Text(), c.text) << c.what;
        EXPECT_EQ(ErrorCodes(), std::vector<int>{0}) << c.what;
    }
}

// A long is a 32-bit value in every archive, also where the platform's is wider.
TEST(TextArchiveWriter, LongsKeepTheirLow32Bits)
{
    TextWriter w;
    // 2^33 + 5 = 8589934597, whose low 32 bits are 5. Where long has 32 bits the cast has already
    // cut it to 5, so the expected text is the same on both.
    const long wide = static_cast<long>(static_cast<long long>(1) << 33 | 5);
    // The low 32 bits are all set whatever the width of the type, hence 4294967295.
    const unsigned long wideUnsigned = static_cast<unsigned long>(ULONG_MAX);
    EXPECT_EQ(w.Archive().WriteObject("l", wide), 0);
    EXPECT_EQ(w.Archive().WriteObject("u", wideUnsigned), 0);
    const long values[] = {wide};
    EXPECT_EQ(w.Archive().WriteObject("a", values, 1), 0);
    // Array elements are padded to ten characters like single values.
    EXPECT_EQ(w.Text(), "l =          5;\nu = 4294967295;\na = [ \n         5\n]';\n");
}

// Fixed-point texts longer than any buffer are written whole.
TEST(TextArchiveWriter, HugeDoublesAreWrittenWhole)
{
    // The smallest of them, 1e194, already takes some 195 digits, a point and four decimals, which
    // together with the name and the line end passes the 200 characters asked for below.
    for (const double value : {1e194, -1e300, 1.7976931348623157e308}) {
        TextWriter w;
        EXPECT_EQ(w.Archive().WriteObject("d", value), 0);
        const std::string text = w.Text();
        // Room for the largest double: 309 digits, the point, four decimals, and the few
        // characters around them.
        char expected[400];
        std::snprintf(expected, sizeof expected, "d = %.4f;\n", value);
        EXPECT_EQ(text, expected);
        EXPECT_GT(text.size(), 200u);
    }
    TextWriter w;
    w.Archive().SetPrecision(1000);
    EXPECT_EQ(w.Archive().WriteObject("d", 0.5), 0);
    // A thousand decimals in all: the 5 and 999 zeros.
    EXPECT_EQ(w.Text(), "d = 0.5" + std::string(999, '0') + ";\n");
}

// Every refusal runs on an archive that has already written x. Besides the code, each case checks
// that the stream has not grown and that the list of names is as before: r is still free and x
// still taken. A writer must therefore finish its checks before it records the name or puts out
// the first character.
TEST(TextArchiveWriter, RefusalsWriteNothingAndKeepTheNames)
{
    const int ints[] = {1, 2, 3, 4, 5, 6};
    // Two texts without a character, so the common width would be 0.
    const std::string empties[] = {"", ""};
    struct Refusal {
        const char* what;
        std::function<int(KArchiveM&)> write;
        // Both the returned value and the only code left in the tree; 1 is given for types and
        // shapes the archive does not write at all.
        int code;
    };
    // 6 % 4 leaves 2, so the values do not fill their rows. The columns need a check of their own
    // besides the remainder: 6 % 0 must not be computed, and 6 % -2 is 0, which would let -2
    // columns through. No columns are refused even when there are no values to divide.
    const Refusal cases[] = {
        {"bool", [](KArchiveM& a) { return a.WriteObject("r", true); }, 1},
        {"object", [](KArchiveM& a) { return a.WriteObject("r", static_cast<KAnyObject*>(nullptr)); }, 1},
        {"object variable", [](KArchiveM& a) { return a.WriteObject("r", static_cast<KAnyObject**>(nullptr)); }, 1},
        {"object array", [](KArchiveM& a) { return a.WriteObject("r", static_cast<KAnyObject**>(nullptr), 0); }, 1},
        {"contiguous objects", [](KArchiveM& a) { return a.WriteObject("r", static_cast<KAnyObject*>(nullptr), 0, 8); },
         1},
        {"text matrix", [&](KArchiveM& a) { return a.WriteObject("r", empties, 1, 2); }, 1},
        {"size not a multiple of columns", [&](KArchiveM& a) { return a.WriteObject("r", ints, 4, 6); }, 1000101},
        {"no column", [&](KArchiveM& a) { return a.WriteObject("r", ints, 0, 6); }, 1000101},
        {"negative columns", [&](KArchiveM& a) { return a.WriteObject("r", ints, -2, 6); }, 1000101},
        {"no column, no values", [&](KArchiveM& a) { return a.WriteObject("r", ints, 0, 0); }, 1000101},
        {"only empty texts", [&](KArchiveM& a) { return a.WriteObject("r", empties, 2); }, 1000133},
        {"no texts", [&](KArchiveM& a) { return a.WriteObject("r", empties, 0); }, 1000133},
        {"negative text count", [&](KArchiveM& a) { return a.WriteObject("r", empties, -1); }, 1000133},
        // The value checks come before the name's: a taken name does not change these codes.
        {"bad size, name taken", [&](KArchiveM& a) { return a.WriteObject("x", ints, 4, 6); }, 1000101},
        {"empty texts, name taken", [&](KArchiveM& a) { return a.WriteObject("x", empties, 2); }, 1000133},
    };
    for (const Refusal& c : cases) {
        TextWriter w;
        ASSERT_EQ(w.Archive().WriteObject("x", 1), 0);
        const std::string before = w.Text();
        // The tree has to be empty here, so that the one code found below is that of the refusal.
        ClearErrors();
        EXPECT_EQ(c.write(w.Archive()), c.code) << c.what;
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code}) << c.what;
        // The text at the root of the tree must be the one registered for the code, not one made
        // up by the writer.
        EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(), KErrorMap::GetInstance()->GetText(c.code));
        EXPECT_EQ(w.Text(), before) << c.what;
        // The refused name was not taken, and the one before it still is.
        EXPECT_EQ(w.Archive().WriteObject("r", 2), 0) << c.what;
        EXPECT_EQ(w.Archive().WriteObject("x", 2), 1000122) << c.what;
    }
}

// One list of names serves every writer; the code is the refusing writer's.
TEST(TextArchiveWriter, NameWrittenTwice)
{
    const int ints[] = {1, 2};
    const std::string texts[] = {"a"};
    struct Second {
        const char* what;
        std::function<int(KArchiveM&)> write;
        int code;
    };
    // The code depends on the second write, not on the first, which is an array in every case:
    // single values, texts and FltMatrix give 1000122, arrays 1000123 and matrices 1000124.
    const Second cases[] = {
        {"int", [](KArchiveM& a) { return a.WriteObject("x", 3); }, 1000122},
        {"char", [](KArchiveM& a) { return a.WriteObject("x", 'c'); }, 1000122},
        {"unsigned long", [](KArchiveM& a) { return a.WriteObject("x", 3UL); }, 1000122},
        {"text", [](KArchiveM& a) { return a.WriteObject("x", std::string("t")); }, 1000122},
        {"FltMatrix", [](KArchiveM& a) { return a.WriteObject("x", Matrix2x2()); }, 1000122},
        {"array", [&](KArchiveM& a) { return a.WriteObject("x", ints, 2); }, 1000123},
        {"text array", [&](KArchiveM& a) { return a.WriteObject("x", texts, 1); }, 1000123},
        {"matrix", [&](KArchiveM& a) { return a.WriteObject("x", ints, 1, 2); }, 1000124},
    };
    for (const Second& c : cases) {
        TextWriter w;
        // The name is taken by an array, so the single values below are refused for a name that
        // another kind of writer recorded.
        ASSERT_EQ(w.Archive().WriteObject("x", ints, 2), 0);
        const std::string before = w.Text();
        ClearErrors();
        EXPECT_EQ(c.write(w.Archive()), c.code) << c.what;
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code}) << c.what;
        EXPECT_EQ(w.Text(), before) << c.what;
        // Names are compared byte for byte: case counts.
        EXPECT_EQ(w.Archive().WriteObject("X", 1), 0);
        // A new selection, even of the same stream, starts a new set of names.
        w.Archive().SelectOutputStream(&w.Stream());
        ClearErrors();
        // The very call refused above now succeeds, although the stream already holds a statement
        // x: the archive goes by its list of names, not by the text.
        EXPECT_EQ(c.write(w.Archive()), 0) << c.what;
    }
}

// An empty name is never recorded, so the scalar, array and matrix writers can each use it again
// in every round, and a named write still works afterwards.
TEST(TextArchiveWriter, AnonymousWritesAreNeverRefusedForTheirName)
{
    TextWriter w;
    const int ints[] = {1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.Archive().WriteObject("", 7), 0);
        EXPECT_EQ(w.Archive().WriteObject("", ints, 1), 0);
        EXPECT_EQ(w.Archive().WriteObject("", ints, 1, 1), 0);
    }
    EXPECT_EQ(w.Archive().WriteObject("x", 1), 0);
}

TEST(TextArchiveWriter, NoOutputStream)
{
    const int ints[] = {1};
    const std::string texts[] = {"a"};
    // One call for each kind of writer, the nameless one included. All of them give the same
    // 1000125, unlike a taken name, whose code depends on the writer.
    const std::vector<std::function<int(KArchiveM&)>> writers = {
        [](KArchiveM& a) { return a.WriteObject("x", 1); },
        [](KArchiveM& a) { return a.WriteObject("x", 1L); },
        [](KArchiveM& a) { return a.WriteObject("x", 1.0); },
        [](KArchiveM& a) { return a.WriteObject("x", static_cast<unsigned char>(1)); },
        [](KArchiveM& a) { return a.WriteObject("x", std::string("t")); },
        [](KArchiveM& a) { return a.WriteObject("x", Matrix2x2()); },
        [&](KArchiveM& a) { return a.WriteObject("x", ints, 1); },
        [&](KArchiveM& a) { return a.WriteObject("x", texts, 1); },
        [&](KArchiveM& a) { return a.WriteObject("x", ints, 1, 1); },
        [&](KArchiveM& a) { return a.WriteObject("", ints, 1, 1); },
    };
    for (const auto& write : writers) {
        // An archive has no output stream until one is selected, so this one is refused at first.
        KArchiveM archive;
        ClearErrors();
        EXPECT_EQ(write(archive), 1000125);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1000125});
        // The name was not recorded.
        std::ostringstream out;
        archive.SelectOutputStream(&out);
        EXPECT_EQ(write(archive), 0);
        // Selecting null takes the stream away again, and the same call is refused as it was at
        // the beginning.
        archive.SelectOutputStream(nullptr);
        EXPECT_EQ(write(archive), 1000125);
    }
}

// The error table, exactly as registered: texts, and which codes are root codes.
TEST(TextArchiveErrors, Table)
{
    struct Entry {
        int code;
        const char* text;
        // Whether the map's walk over its root codes must come upon this code.
        bool root;
    };
    // The texts are compared byte for byte, tabs and the blanks before line breaks included: some
    // have two blanks after "Error" and some have one. A change to a registered text, even in its
    // spacing, has to be made here as well.
    const Entry table[] = {
        {1000100, "KArchiveM::WriteArray() Error  \n\t (KARCHIVEM_WRITEARRAY)", false},
        {1000101, "KArchiveM::WriteMatrix(size,columns) Error \n\t size%columns != 0 \n\t (KARCHIVEM_WRITEMATRIX_INVALID_SIZE)", true},
        {1000102, "KArchiveM::Open() Error  \n\t Could not open file for reading \n\t (KARCHIVEM_OPEN)", false},
        {1000103, "KArchiveM::Close() Error  \n\t Could not open file for writing \n\t (KARCHIVEM_CLOSE)", false},
        {1000104, "KArchiveM::GetValueString() Error  \n\t (KARCHIVEM_GETVALUESTRING)", false},
        {1000106, "KArchiveM::GetValueString() Error  \n\t Syntax error \n\t (KARCHIVEM_GETVALUESTRING_SYNTAXERROR)", true},
        {1000107, "KArchiveM::GetValueString() Error \n\t Object not found \n\t (KARCHIVEM_GETVALUESTRING_OBJECTNOTFOUND)", true},
        {1000108, "KArchiveM::ReadObject() Error  \n\t (KARCHIVEM_READOBJECT)", false},
        {1000109, "KArchiveM::ReadObject() Error  \n\t Type mismatch \n\t (KARCHIVEM_READOBJECT_TYPEMISMATCH)", true},
        {1000110, "KArchiveM::ReadObject() Error  \n\t Syntax error \n\t (KARCHIVEM_READOBJECT_SYNTAXERROR)", false},
        {1000111, "KArchiveM::GetValue() Error  \n\t Could not convert string to value \n\t (KARCHIVEM_GETVALUE_SYNTAXERROR)", true},
        {1000112, "KArchiveM::GetValue() Error  \n\t Invalid matrix dimensions \n\t (KARCHIVEM_GETVALUE_NOMATRIX)", false},
        {1000113, "KArchiveM::ReadArray() Error  \n\t (KARCHIVEM_READARRAY)", false},
        {1000114, "KArchiveM::ReadArray() Error  \n\t Type mismatch \n\t (KARCHIVEM_READARRAY_TYPEMISMATCH)", false},
        {1000115, "KArchiveM::ReadArray() Error  \n\t Size specified in ReadArray() doesn't match the size found in archive \n\t (KARCHIVEM_READARRAY_INVALIDSIZE)", false},
        {1000116, "KArchiveM::ReadArray() Error  \n\t Syntax error while reading array element \n\t (KARCHIVEM_READARRAY_SYNTAXERROR)", false},
        {1000117, "KArchiveM::ReadMatrix() Error  \n\t (KARCHIVEM_READMATRIX)", false},
        {1000118, "KArchiveM::ReadMatrix() Error  \n\t Type mismatch \n\t (KARCHIVEM_READMATRIX_TYPEMISMATCH)", false},
        {1000119, "KArchiveM::ReadMatrix() Error  \n\t Size specified in ReadMatrix() doesn't match the size found in archive \n\t (KARCHIVEM_READMATRIX_INVALIDSIZE)", true},
        {1000120, "KArchiveM::ReadMatrix() Error  \n\t Invalid matrix dimensions \n\t (KARCHIVEM_READMATRIX_NOMATRIX)", true},
        {1000121, "KArchiveM::ReadMatrix() Error  \n\t Number of columns specified in ReadMatrix() doesn't match the number found in archive \n\t (KARCHIVEM_READMATRIX_INVALIDNUMCOLUMNS)", true},
        {1000122, "KArchiveM::WriteObject() Error \n\t Object with the same name already written \n\t (KARCHIVEM_WRITEOBJECT_ALREADYWRITTEN)", true},
        {1000123, "KArchiveM::WriteArray() Error \n\t Array with the same name already written \n\t (KARCHIVEM_WRITEARRAY_ALREADYWRITTEN)", false},
        {1000124, "KArchiveM::WriteMatrix() Error \n\t Matrix with the same name already written \n\t (KARCHIVEM_WRITEMATRIX_ALREADYWRITTEN)", false},
        {1000125, "KArchiveM::WriteObject() Error \n\t Output stream is 0-pointer. Use SelectOutputStream() first \n\t (KARCHIVEM_WRITEOBJECT_NOOUTPUTSTREAM)", true},
        {1000126, "KArchiveM::GetValueString() Error \n\t Input stream is 0-pointer. Use SelectInputStream() first \n\t (KARCHIVEM_READOBJECT_NOINPUTSTREAM)", false},
        {1000127, "KArchiveM::ReadFirstFltMatrix() Error \n\t Input stream is 0-pointer. Use SelectInputStream() first \n\t (KARCHIVEM_READFIRSTFLTMATRIX_NOINPUTSTREAM)", false},
        {1000128, "KArchiveM::ReadValueString() Error  \n\t Unexpected end of file found \n\t (KARCHIVEM_READVALUESTRING_ENDOFFILE)", true},
        {1000129, "KArchiveM::ReadNextFltMatrix() Error  \n\t Type mismatch \n\t (KARCHIVEM_READNEXTFLTMATRIX_TYPEMISMATCH)", true},
        {1000130, "KArchiveM::ReadNextFltMatrix() Error  \n\t Syntax error \n\t (KARCHIVEM_READNEXTFLTMATRIX_SYNTAXERROR)", false},
        {1000131, "KArchiveM::ReadFirstFltMatrix() Error  \n\t  (KARCHIVEM_READFIRSTFLTMATRIX)", false},
        {1000132, "KArchiveM::ReadNextFltMatrix() Error  \n\t No (more) matrices found \n\t (KARCHIVEM_READNEXTFLTMATRIX_EOF)", true},
        {1000133, "KArchiveM::WriteObject() Error  \n\t The string array is empty \n\t (KARCHIVEM_WRITEOBJECT_STRINGARRAY_EMPTY)", true},
    };
    // The map is shared by the whole program, so it can hold codes that do not belong to this
    // table.
    KErrorMap* map = KErrorMap::GetInstance();
    std::set<int> expectedRoots;
    for (const Entry& e : table) {
        EXPECT_EQ(map->GetText(e.code), e.text) << e.code;
        if (e.root)
            expectedRoots.insert(e.code);
    }
    // Neither the gap inside the table nor the number just past its end has a text; a code added
    // at either place fails here until the table lists it.
    EXPECT_FALSE(map->HasText(1000105));
    EXPECT_FALSE(map->HasText(1000134));

    std::set<int> roots;
    // The map itself keeps the place of the walk, since GetNextRootEntry() takes no argument: a
    // second walk begun inside the loop would disturb this one. The value 4 marks the end.
    for (int code = map->GetFirstRootEntry(); code != 4; code = map->GetNextRootEntry()) {
        // Only this archive's range is kept, and root codes outside it are passed over.
        if (code >= 1000100 && code <= 1000199)
            roots.insert(code);
    }
    // Comparing whole sets catches both mistakes: a root code the walk does not reach, and a code
    // that became a root although the table says otherwise.
    EXPECT_EQ(roots, expectedRoots);
}
