// Finding statements and reading scalars, texts and FltMatrix values from the text archive.
#include "geometry/FltMatrix.h"
#include "launcher/archive/KArchiveM.h"
#include "text_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One read of a scalar: the result, what the variable holds after it (it starts at 99), and
// the error tree.
struct ScalarCase {
    const char* text;
    // May be empty, or just the beginning of a name in the text; the lookup cases use both.
    const char* name;
    int result;
    // Wide enough for every type checked here, from INT32_MIN to 4294967295.
    long long value;
    std::vector<int> errors;
};

// Reads each case through a reader of its own into a T that starts at 99, the value a refused read
// has to leave. The variable is widened to long long before it is compared, so an unsigned
// 4294967295 is not taken for -1. The type's name is passed in for the failure messages, since one
// template serves all the types.
template <class T>
void CheckScalars(const char* type, const std::vector<ScalarCase>& cases)
{
    for (const ScalarCase& c : cases) {
        TextReader r(c.text);
        T value = static_cast<T>(99);
        EXPECT_EQ(r.Archive().ReadObject(c.name, &value), c.result) << type << ": " << c.text;
        EXPECT_EQ(static_cast<long long>(value), c.value) << type << ": " << c.text;
        EXPECT_EQ(ErrorCodes(), c.errors.empty() ? std::vector<int>{0} : c.errors) << type << ": " << c.text;
    }
}

}

// A name is looked for at the beginning of a line, after blanks and comments, and its case counts;
// b behind "a = 1;" on the same line is therefore not found. From the name on, the text up to the
// next "=" is passed over, even across lines, which is why x followed by "y = 6;" reads 6. Of two
// statements with one name the first is taken.
TEST(TextArchiveReader, Lookup)
{
    // Two causes lie under the read's 1000108: 1000107 when no line begins with the name, and
    // 1000106 when the name is there but no "=" follows it.
    CheckScalars<int>("int", {
        {"x = 5;\n", "x", 0, 5, {}},
        {"x = 5;", "x", 0, 5, {}},
        {"// comment\n/* block\n comment */\n\n\x1a  x = 5;\n", "x", 0, 5, {}},
        {"x\n= 5;\n", "x", 0, 5, {}},
        {"x (mm) = 5;\n", "x", 0, 5, {}},
        {"x\n// no value here\ny = 6;\n", "x", 0, 6, {}},
        {"x =\n  5;\n", "x", 0, 5, {}},
        {"x=5;\n", "x", 0, 5, {}},
        {"x = 5; // five\n", "x", 0, 5, {}},
        {"x = 5;\nx = 6;\n", "x", 0, 5, {}},
        {"a = 1; b = 2;\n", "b", 1000108, 99, {1000107, 1000108}},
        {"a = 1;\nb = 2;\n", "b", 0, 2, {}},
        {"Value = 1;\n", "value", 1000108, 99, {1000107, 1000108}},
        {"x 5;\n", "x", 1000108, 99, {1000106, 1000108}},
        {"", "x", 1000108, 99, {1000107, 1000108}},
        // An empty name takes the first "=".
        {"abc = 5;\n", "", 0, 5, {}},
        // A whole name only: ab is not abc.
        {"abc = 5;\nab = 3;\n", "ab", 0, 3, {}},
        {"abc = 5;\n", "ab", 1000108, 99, {1000107, 1000108}},
        {"ab/* c */ = 4;\n", "ab", 0, 4, {}},
        // A line holding only the beginning of the name hides nothing after it.
        {"ab\nabc = 7;\n", "abc", 0, 7, {}},
        {"ab", "abc", 1000108, 99, {1000107, 1000108}},
    });
}

// The kind of the value is settled before any conversion. A quote anywhere on the line makes it a
// text, even one in a trailing comment, so "5; // it's five" is refused as a type mismatch. A
// plain value without a number gets as far as the conversion, which fails with 1000111 under
// 1000110.
TEST(TextArchiveReader, ValueKinds)
{
    CheckScalars<int>("int", {
        {"x = 5; // it's five\n", "x", 1000109, 99, {1000109}},
        {"x = 'hello world';\n", "x", 1000109, 99, {1000109}},
        {"x = [1 2];\n", "x", 1000109, 99, {1000109}},
        {"x = abc;\n", "x", 1000110, 99, {1000111, 1000110}},
        {"x = ;\n", "x", 1000110, 99, {1000111, 1000110}},
        {"x =", "x", 1000110, 99, {1000111, 1000110}},
    });
}

TEST(TextArchiveReader, NumberConversions)
{
    // Types narrower than the number keep its low bits: 300 - 256 = 44.
    CheckScalars<char>("char", {{"c = 300;\n", "c", 0, 44, {}}, {"c = -1;\n", "c", 0, -1, {}}});
    CheckScalars<unsigned char>("unsigned char", {{"c = 257;\n", "c", 0, 1, {}},
                                                  {"c = x;\n", "c", 1000110, 99, {1000111, 1000110}}});
    // 70000 - 65536 = 4464, while -32768 still fits.
    CheckScalars<short>("short", {{"h = 70000;\n", "h", 0, 4464, {}}, {"h = -32768;\n", "h", 0, -32768, {}}});
    CheckScalars<unsigned short>("unsigned short", {{"h = 65537;\n", "h", 0, 1, {}}});
    // 4294967297 is 2^32 + 1 and keeps the 1. A number is read as far as it goes, so the letters
    // after +12 do no harm.
    CheckScalars<int>("int", {{"i = 4294967297;\n", "i", 0, 1, {}}, {"i = +12abc;\n", "i", 0, 12, {}}});
    // -1 wraps to 2^32 - 1.
    CheckScalars<unsigned int>("unsigned int", {{"u = 4294967295;\n", "u", 0, 4294967295LL, {}},
                                                {"u = -1;\n", "u", 0, 4294967295LL, {}}});
    // Long stops at the 32-bit limits where int wraps, and takes a value without a number as 0. A
    // quoted value is still a type mismatch and leaves the 99.
    CheckScalars<long>("long", {
        {"l = abc;\n", "l", 0, 0, {}},
        {"l =          7;\n", "l", 0, 7, {}},
        {"l = 99999999999;\n", "l", 0, INT32_MAX, {}},
        {"l = -99999999999;\n", "l", 0, INT32_MIN, {}},
        {"l = 'x';\n", "l", 1000109, 99, {1000109}},
    });
    // One past the largest value is held at 4294967295, but a negative one wraps: 2^32 - 5 =
    // 4294967291.
    CheckScalars<unsigned long>("unsigned long", {
        {"u = 4294967296;\n", "u", 0, 4294967295LL, {}},
        {"u = -5;\n", "u", 0, 4294967291LL, {}},
        {"u = 99999999999999999999999;\n", "u", 0, 4294967295LL, {}},
        {"u = none;\n", "u", 0, 0, {}},
    });
}

TEST(TextArchiveReader, FloatingPoint)
{
    TextReader r("f = 0.1000;\nd = 2.5000;\ne = ;\ng = x;\nh = 1e3;\n");
    float f = 0;
    double d = 0;
    EXPECT_EQ(r.Archive().ReadObject("f", &f), 0);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(r.Archive().ReadObject("d", &d), 0);
    EXPECT_EQ(d, 2.5);
    // The variable still holds 2.5 here, so the 0 below was really stored by the read.
    EXPECT_EQ(r.Archive().ReadObject("e", &d), 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(r.Archive().ReadObject("h", &d), 0);
    EXPECT_EQ(d, 1000.0);
    f = 7;
    // Float reports a missing number where double gave 0 for the empty value above, and the 7
    // stays.
    EXPECT_EQ(r.Archive().ReadObject("g", &f), 1000110);
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1000111, 1000110}));
}

TEST(TextArchiveReader, Texts)
{
    struct Case {
        const char* text;
        int result;
        std::string value;
        std::vector<int> errors;
    };
    // Only what stands between the quotes counts, so x 'y' z gives y. A missing closing quote is
    // no error: the text then ends with its line or with the input. Inside brackets a text is a
    // type mismatch.
    const Case cases[] = {
        {"s = 'hello world';\n", 0, "hello world", {}},
        {"s = 'abc';\n", 0, "abc", {}},
        {"s = '';\n", 0, "", {}},
        {"s = 'no end\nt = 1;\n", 0, "no end", {}},
        {"s = 'no end", 0, "no end", {}},
        {"s = x 'y' z;\n", 0, "y", {}},
        {"s = 5;\n", 1000109, "old", {1000109}},
        {"s = [ 'a' ];\n", 1000109, "old", {1000109}},
        // The only quote stands in a comment: there is no text.
        {"s = 5; // it's\n", 1000109, "old", {1000109}},
        {"t = 'x';\n", 1000108, "old", {1000107, 1000108}},
    };
    for (const Case& c : cases) {
        TextReader r(c.text);
        // Tells a refused read, which leaves "old", from one that stored an empty text.
        std::string value = "old";
        EXPECT_EQ(r.Archive().ReadObject("s", &value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(ErrorCodes(), c.errors.empty() ? std::vector<int>{0} : c.errors) << c.text;
    }
}

TEST(TextArchiveReader, FltMatrix)
{
    struct Case {
        const char* text;
        int result;
        int rows;
        int columns;
        // The expected values row by row: with 3 columns, index 4 is row 1, column 1.
        std::vector<double> rowMajor;
        std::vector<int> errors;
    };
    // Each ' behind the bracket transposes once more, so two cancel out and three act as one. Only
    // a semicolon starts a new row, not a line break: "1 2" above "3 4" is 1 x 4. A semicolon
    // before the closing bracket adds no empty row. Without a semicolon after the bracket the read
    // runs into the end of the input and fails with 1000128.
    const Case cases[] = {
        {"F = 2.5;\n", 0, 1, 1, {2.5}, {}},
        {"F = none;\n", 0, 1, 1, {0.0}, {}},
        {"F = [1 2 3; 4 5 6];\n", 0, 2, 3, {1, 2, 3, 4, 5, 6}, {}},
        {"F = [1 2 3; 4 5 6]';\n", 0, 3, 2, {1, 4, 2, 5, 3, 6}, {}},
        {"F = [1 2 3; 4 5 6]'';\n", 0, 2, 3, {1, 2, 3, 4, 5, 6}, {}},
        {"F = [1 2 3; 4 5 6]''';\n", 0, 3, 2, {1, 4, 2, 5, 3, 6}, {}},
        {"F = [1, 2, 3; 4, 5, 6];\n", 0, 2, 3, {1, 2, 3, 4, 5, 6}, {}},
        {"F = [ \n1.0000 2.0000 ;\n3.0000 4.0000 ;\n];\n", 0, 2, 2, {1, 2, 3, 4}, {}},
        {"F = [ 1 2\n 3 4 ];\n", 0, 1, 4, {1, 2, 3, 4}, {}},
        // Only the count is checked: values flow row by row.
        {"F = [1 2; 3 4 5 6];\n", 0, 2, 3, {1, 2, 3, 4, 5, 6}, {}},
        {"F = [ ];\n", 0, 0, 0, {}, {}},
        {"F = [1 2 3; 4 5];\n", 1000110, 1, 1, {9}, {1000112, 1000110}},
        {"F = 'x';\n", 1000109, 1, 1, {9}, {1000109}},
        {"F = [1 2\n", 1000108, 1, 1, {9}, {1000128, 1000104, 1000108}},
        {"F = [1 2]", 1000108, 1, 1, {9}, {1000128, 1000104, 1000108}},
        {"G = 1;\n", 1000108, 1, 1, {9}, {1000107, 1000108}},
    };
    for (const Case& c : cases) {
        TextReader r(c.text);
        // A refused read must leave this 1 x 1 matrix and its 9 as they are.
        FltMatrix F(1, 1);
        F(0, 0) = 9;
        EXPECT_EQ(r.Archive().ReadObject("F", &F), c.result) << c.text;
        // Fatal on purpose: the loop below indexes the matrix by the expected dimensions and would
        // reach outside a smaller one.
        ASSERT_EQ(F.GetNumberOfRows(), c.rows) << c.text;
        ASSERT_EQ(F.GetNumberOfColumns(), c.columns) << c.text;
        // A 0 x 0 matrix makes no pass, so the division by its columns never takes place.
        for (int i = 0; i < c.rows * c.columns; ++i)
            EXPECT_EQ(F(i / c.columns, i % c.columns), c.rowMajor[static_cast<std::size_t>(i)]) << c.text;
        EXPECT_EQ(ErrorCodes(), c.errors.empty() ? std::vector<int>{0} : c.errors) << c.text;
    }
}

TEST(TextArchiveReader, ValueStrings)
{
    struct Case {
        const char* text;
        std::string value;
        int kind;
    };
    // A plain or quoted value runs to the end of its line, semicolon and comment included. A
    // bracketed one ends at its bracket, with line breaks turned into blanks, and keeps one ' for
    // an odd number of them and none for an even number. A ' set apart from the bracket by a blank
    // does not count.
    const Case cases[] = {
        {"x = 5; // c\n", "5; // c", KArchiveM::kPlain},
        {"x = 'a' ;\n", "'a' ;", KArchiveM::kQuoted},
        {"x = 5; // it's\n", "5; // it's", KArchiveM::kQuoted},
        {"x =\n\n 7;\n", "7;", KArchiveM::kPlain},
        {"x =", "", KArchiveM::kPlain},
        {"x = [ 1\n 2 ]';\n", "[ 1  2 ]'", KArchiveM::kBracketed},
        {"x = [1]''';\n", "[1]'", KArchiveM::kBracketed},
        {"x = [1]'' ;\n", "[1]", KArchiveM::kBracketed},
        {"x = [1] ' ;\n", "[1]", KArchiveM::kBracketed},
        {"x = [1]; y = [2];\n", "[1]", KArchiveM::kBracketed},
    };
    for (const Case& c : cases) {
        TextReader r(c.text);
        std::string value = "old";
        int kind = -1;
        EXPECT_EQ(r.Archive().GetValueString("x", value, kind), 0) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
    }
}

// Every lookup starts afresh, whatever the read before it left behind.
TEST(TextArchiveReader, LookupAfterTheEndOfTheInput)
{
    // The last statement has no line end, so reading b meets the end of the input; the bracket of
    // m is never closed, so reading m does too.
    TextReader r("a = 1;\nm = [1 2\nb = 2;");
    int value = 0;
    EXPECT_EQ(r.Archive().ReadObject("b", &value), 0);
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(r.Stream().eof());
    // Here the stream is at its end, and the next lookup has to clear that state and go back to
    // the beginning before it can find anything.
    EXPECT_EQ(r.Archive().ReadObject("b", &value), 0);
    EXPECT_EQ(r.Archive().ReadObject("a", &value), 0);
    EXPECT_EQ(value, 1);

    FltMatrix M;
    EXPECT_EQ(r.Archive().ReadObject("m", &M), 1000108);
    EXPECT_EQ(r.Archive().ReadObject("a", &value), 0);
    EXPECT_EQ(r.Archive().ReadObject("nothing", &value), 1000108);
    EXPECT_EQ(r.Archive().ReadObject("a", &value), 0);

    // A stream the caller broke is mended too.
    r.Stream().setstate(std::ios::failbit | std::ios::eofbit);
    EXPECT_EQ(r.Archive().ReadObject("b", &value), 0);
    EXPECT_EQ(value, 2);
}

TEST(TextArchiveReader, NoInputStream)
{
    KArchiveM archive;
    int i = 0;
    std::string s;
    FltMatrix F;
    int values[2] = {};
    std::string value;
    int kind = 0;
    // Without a stream the reads return 1000126 itself, not the 1000108 or 1000113 they give for a
    // missing name.
    const std::vector<int> results = {
        archive.ReadObject("x", &i),
        archive.ReadObject("x", &s),
        archive.ReadObject("x", &F),
        archive.ReadObject("x", values, 2),
        archive.ReadObject("x", values, 1, 2),
        archive.GetValueString("x", value, kind),
    };
    for (const int result : results)
        EXPECT_EQ(result, 1000126);
    // Six refusals leave the code once: they do not pile up in the tree.
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1000126});
}

TEST(TextArchiveReader, UnsupportedReads)
{
    // Both names exist, so a refusal below comes from the type and not from the lookup.
    TextReader r("b = 1;\no = 2;\n");
    KArchiveM& a = r.Archive();
    bool flag = false;
    KAnyObject* object = nullptr;
    int* allocated = nullptr;
    int size = 0;
    std::string texts[1];
    bool flags[1] = {};
    struct Expect {
        const char* what;
        int result;
        int expected;
    };
    // The calls run here, in the order of the list, while the table is filled; the loop only
    // compares. A type the archive does not read returns 1, but the two object array forms return
    // 0 and still read nothing.
    const Expect cases[] = {
        {"bool", a.ReadObject("b", &flag), 1},
        {"object by pointer", a.ReadObject("o", object), 1},
        {"object variable", a.ReadObject("o", &object), 1},
        {"polymorphic", a.ReadPolymorfObject(object, 1), 1},
        {"allocating array", a.ReadObject("b", &allocated, &size), 1},
        {"text array", a.ReadObject("b", texts, 1), 1},
        {"text matrix", a.ReadObject("b", texts, 1, 1), 1},
        {"bool array", a.ReadObject("b", flags, 1), 1},
        {"bool matrix", a.ReadObject("b", flags, 1, 1), 1},
        {"object array", a.ReadObject("o", &object, 1), 0},
        {"contiguous objects", a.ReadObject("o", object, 1, 8), 0},
    };
    for (const Expect& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_FALSE(flag);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(allocated, nullptr);
}

TEST(TextArchiveReader, IsBlank)
{
    // Null is not blank, while an empty text is.
    EXPECT_FALSE(KArchiveM::IsBlank(nullptr));
    EXPECT_TRUE(KArchiveM::IsBlank(""));
    EXPECT_TRUE(KArchiveM::IsBlank(" \t\r\n\x1a"));
    EXPECT_FALSE(KArchiveM::IsBlank(" 0 "));
}
