/*
 * Pins down the text form of matrices and matrix sets: how they are written, which input is
 * accepted, and what remains in the object and the stream after a failure. Below that it tests the
 * tokens and the skip routines that pass over blanks and comments. The tables follow one pattern:
 * read from a string stream, check the stream state, then call Rest to see where reading stopped.
 * The state has to be checked first, because Rest clears it and drains the buffer.
 */
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/FltMatrix.h"
#include "geometry/FltMatrixSet.h"
#include "geometry/KTextSearchToken.h"
#include "geometry/KTextToken.h"
#include "geometry/MatrixText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// What the stream has not taken yet.
std::string Rest(std::istream& in)
{
    // Dropping the flags makes the stream usable again, and the buffer iterators then return the
    // remaining characters unformatted, blanks included.
    in.clear();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FltMatrix Filled(int rows, int cols)
{
    FltMatrix m(rows, cols);
    // The values run through -3 to 3 and start again at element 7. Element 0 is therefore -3 in
    // any non-empty matrix, which the padding checks below rely on.
    for (int i = 0; i < m.GetNumberOfElements(); ++i)
        m[i] = i % 7 - 3;
    return m;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    out.reserve(s.size() * n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

}

TEST(MatrixTextWrite, RowsCommasAndSemicolons)
{
    EXPECT_EQ(Text(FltMatrix()), "[]");
    EXPECT_EQ(Text(M({{1, 2.5, -3}, {4, 5, 6}})), "[1, 2.5, -3;\n 4, 5, 6]");
    EXPECT_EQ(Text(M({{1e-7}, {123456789}, {0.5}})), "[1e-07;\n 1.23457e+08;\n 0.5]");
    std::ostringstream out;
    out << M({{1, 2}}) << '|';
    EXPECT_EQ(out.str(), "[1, 2]|");
}

TEST(MatrixTextWrite, LayoutKeepsTextRowsWithin77Characters)
{
    struct Case {
        int width, rows, cols;
        bool transposed;
    };
    // A text row is taken as (width + 1) x columns characters and fits up to 77. At width 10,
    // eight columns need 88, so a 3x8 matrix is written transposed with 33 per row, while 8x8
    // gains nothing by turning and stays as it is. At width 0 the limit falls between 77 and 78
    // columns.
    const Case cases[] = {
        {0, 1, 77, false},
        {0, 1, 78, true},
        {0, 1, 80, true},
        {0, 80, 80, false},  // neither layout fits
        {10, 3, 7, false},   // (10 + 1) x 7 = 77
        {10, 8, 7, false},
        {10, 3, 8, true},
        {10, 8, 8, false},
        {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const FltMatrix m = Filled(c.rows, c.cols);
        std::ostringstream out;
        out << std::setw(c.width) << m;
        const std::string text = out.str();
        const std::string label = std::to_string(c.width) + " " + Shape(m);
        // A closing bracket followed by an apostrophe marks text that holds the transpose.
        const bool endsTransposed = text.size() >= 2 && text.compare(text.size() - 2, 2, "]'") == 0;
        EXPECT_EQ(endsTransposed, c.transposed) << label;
        // An empty matrix is written as "[]", which is one line for zero rows, so the line count
        // is not compared for it.
        if (c.rows > 0) {
            const long lines = std::count(text.begin(), text.end(), '\n') + 1;
            EXPECT_EQ(lines, c.transposed ? c.cols : c.rows) << label;
        }
        // The prefix is one bracket, ten characters of field and the two of the separator, 13 in
        // all. It is the same in both layouts because element 0 comes first either way.
        if (c.width == 10) {
            // Every number right-aligned in its field; separators unpadded.
            EXPECT_EQ(text.substr(0, 13), "[        -3, ") << label;
        }
        // Reading must undo the transposition, so the shape comes back as it was and not as it was
        // laid out.
        std::istringstream in(text);
        FltMatrix back;
        EXPECT_TRUE(back.ReadText(in)) << label;
        EXPECT_EQ(Shape(back), Shape(m)) << label;
        EXPECT_EQ(back, m) << label;
    }
}

TEST(MatrixTextRead, GrammarCommentsAndPartialReads)
{
    struct Case {
        const char* text;
        bool result;
        FltMatrix expected;
        bool good;  // stream state afterwards
    };
    // After a failure the matrix holds the rows completed so far. In "[1, 2; 3, 4, 5]" the second
    // row does not end after two numbers, so 1x2 remains; "[1, 2; 3, 4;]" keeps both rows since
    // the second was closed by its semicolon. A failure within the first row leaves 0x0. The last
    // case keeps its matrix but fails, because the search for an apostrophe after the bracket runs
    // into the open comment.
    const Case cases[] = {
        {"[]", true, FltMatrix(), true},
        {"[ ]", true, FltMatrix(), true},
        {"[/* none */]", true, FltMatrix(), true},
        {"[1, 2; 3, 4]", true, M({{1, 2}, {3, 4}}), true},
        {"[1, 2; 3, 4]'", true, M({{1, 3}, {2, 4}}), true},
        {"[1, 2] '", true, M({{1}, {2}}), true},
        {"[1; 2; 3]", true, M({{1}, {2}, {3}}), true},
        {" \t\x1a[-1.5e2 , +3,4e-1]", true, M({{-150, 3, 0.4}}), true},
        {"[1 /* first */, 2 // end of row\n]", true, M({{1, 2}}), true},
        {"// note\n[1]", true, M({{1}}), true},
        {"/* note */ [1]", true, M({{1}}), true},
        {"% note\n[1]", false, FltMatrix(), false},
        {"[1 2 3]", false, FltMatrix(), false},
        {"[1, 2, ]", false, FltMatrix(), false},
        {"[1, 2; 3]", false, M({{1, 2}}), false},
        {"[1, 2; 3, 4;]", false, M({{1, 2}, {3, 4}}), false},
        {"[1, 2; 3, 4, 5]", false, M({{1, 2}}), false},
        {"[1, 2; 3, 4", false, M({{1, 2}}), false},
        {"[1, 2", false, FltMatrix(), false},
        {"[", false, FltMatrix(), false},
        {"", false, FltMatrix(), false},
        {"x[1]", false, FltMatrix(), false},
        {"[1] /* never closed", false, M({{1}}), false},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        // Starting from a non-empty matrix shows that a failed read replaces the old contents
        // instead of leaving them.
        FltMatrix m = M({{9, 9}});
        EXPECT_EQ(m.ReadText(in), c.result) << c.text;
        EXPECT_EQ(Shape(m), Shape(c.expected)) << c.text;
        EXPECT_EQ(m, c.expected) << c.text;
        EXPECT_EQ(in.good(), c.good) << c.text;
        EXPECT_EQ(in.fail(), !c.good) << c.text;
    }
}

TEST(MatrixTextRead, StopsAfterTheMatrixAndLeavesABadStreamAlone)
{
    std::istringstream in("[1, 2] x [3]");
    FltMatrix m;
    EXPECT_TRUE(m.ReadText(in));
    // The blank after the bracket is gone because the reader skips blanks while looking for an
    // apostrophe; the x it meets instead stays in the stream.
    EXPECT_EQ(Rest(in), "x [3]");

    std::istringstream failed("[1]");
    failed.setstate(std::ios::failbit);
    m = M({{5}});
    // A stream that has failed before the call leaves the matrix untouched, unlike a syntax error,
    // which would empty it.
    EXPECT_FALSE(m.ReadText(failed));
    EXPECT_EQ(m, M({{5}}));

    std::istringstream two("[1]\n[2, 3]");
    FltMatrix a(two);
    FltMatrix b;
    two >> b;
    EXPECT_EQ(a, M({{1}}));
    EXPECT_EQ(b, M({{2, 3}}));
    // Looking for an apostrophe behind the last bracket meets the end of the text, and this must
    // not leave eof or fail set.
    EXPECT_TRUE(two.good());
}

TEST(MatrixTextRead, InstalledSkipperIsUsedBeforeEveryToken)
{
    // The skipper is a global function pointer. This makes sure the test starts from the default,
    // which it puts back further down.
    ASSERT_EQ(MatrixTextSkipper, &MatrixTextSkipBlanksAndComments);
    MatrixTextSkipper = MatrixTextSkipBlanksAndPercentComments;
    std::istringstream in("% header\n[1, % one\n 2]");
    FltMatrix m;
    const bool ok = m.ReadText(in);
    // The default goes back before the results are checked; otherwise later tests in the same
    // process would read with percent comments.
    MatrixTextSkipper = MatrixTextSkipBlanksAndComments;
    EXPECT_TRUE(ok);
    EXPECT_EQ(m, M({{1, 2}}));
}

TEST(MatrixTextRead, FirstRowHoldsAtMost1048448Numbers)
{
    const int limit = 1048448;
    for (int n : {limit, limit + 1}) {
        // The text holds n - 1 zeros with a comma and a last one without, thus n columns. With one
        // number too many the failure lies in the first row, so no row is complete and the matrix
        // ends up empty.
        std::istringstream in("[" + Repeat("0,", n - 1) + "0]");
        FltMatrix m;
        EXPECT_EQ(m.ReadText(in), n == limit) << n;
        EXPECT_EQ(m.GetNumberOfColumns(), n == limit ? limit : 0) << n;
    }
}

TEST(MatrixTextRead, RowsAreLimitedByTheBlockTable)
{
    // With 129 columns the first block holds one row, and 14 doubling blocks 16383 rows.
    const int limit = 16383;
    // 128 numbers with a comma and one without make the 129 columns; another column count could
    // change how many rows a block holds, and with it the limit.
    const std::string row = Repeat("1,", 128) + "1";
    for (int rows : {limit, limit + 1}) {
        std::istringstream in("[" + Repeat(row + ";", rows - 1) + row + "]");
        FltMatrix m;
        EXPECT_EQ(m.ReadText(in), rows == limit) << rows;
        // A failure after the first row keeps the complete rows.
        EXPECT_EQ(m.GetNumberOfRows(), limit) << rows;
        EXPECT_EQ(m.GetNumberOfColumns(), 129) << rows;
    }
}

TEST(MatrixTextTokens, ExpectMatchesCaseAndBlanks)
{
    struct Case {
        const char* token;
        int exact;
        const char* input;
        bool matches;
        const char* rest;  // after the match, or from where the match began
    };
    // Blanks in front of the token are skipped. A blank inside it matches blanks or comments of
    // any length, even none, so "a b" accepts "ab". On a mismatch the stream returns to where the
    // match began, behind the leading blanks: "  a c" leaves "a c". An empty token matches and
    // still skips the blanks.
    const Case cases[] = {
        {"Matrix", 0, "MATRIX=", true, "="},
        {"Matrix", 0, " matrix", true, ""},
        {"Matrix", 1, "MATRIX", false, "MATRIX"},
        {"Matrix", 1, "Matrix", true, ""},
        {"a b", 1, "a b!", true, "!"},
        {"a b", 1, "ab!", true, "!"},
        {"a b", 1, "a /* x */ b!", true, "!"},
        {"a b", 1, "a\n\t// c\n b!", true, "!"},
        {"a b", 1, "  a c", false, "a c"},
        {"abc", 1, "  ab", false, "ab"},
        {"x", 1, "\x1a x", true, ""},
        {"", 1, "  y", true, "y"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        in >> KTextToken(c.token, c.exact);
        EXPECT_EQ(!in.fail(), c.matches) << c.token << " in " << c.input;
        EXPECT_EQ(Rest(in), c.rest) << c.token << " in " << c.input;
    }
}

TEST(MatrixTextTokens, TestsLeaveTheStreamWhereItWas)
{
    std::istringstream in("  [1]");
    // The test has to pass over two blanks to see the bracket, yet it gives them back, as the last
    // line of this test shows.
    EXPECT_EQ(MatrixTextIsNextToken(in, KTextToken('[')), 1);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(MatrixTextIsNextToken(in, KTextToken(']')), 0);
    EXPECT_EQ(MatrixTextIsNotNextToken(in, KTextToken(']')), 1);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(MatrixTextContainsToken(in, KTextSearchToken(']')), 1);
    // Searching for an absent semicolon runs to the end of the text, so both the position and the
    // good state have to be restored afterwards.
    EXPECT_EQ(MatrixTextContainsToken(in, KTextSearchToken(';')), 0);
    EXPECT_EQ(MatrixTextDoesNotContainToken(in, KTextSearchToken(';')), 1);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(Rest(in), "  [1]");
}

TEST(MatrixTextTokens, SearchSkipsPastTheNextOccurrenceOutsideComments)
{
    struct Case {
        const char* token;
        const char* input;
        bool found;
        const char* rest;
    };
    // The match is by characters, not words: "end" is found inside "bend", leaving " end.". Case
    // counts, and an unsuccessful search goes back to its starting point.
    const Case cases[] = {
        {"=", "name = 1", true, " 1"},
        {"=", "x /* = */ y // =\n = 2", true, " 2"},
        {"end", "the bend end.", true, " end."},
        {"END", "the end", false, "the end"},
        {"=", "no equals here", false, "no equals here"},
        {"=", "", false, ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        in >> KTextSearchToken(c.token);
        EXPECT_EQ(!in.fail(), c.found) << c.token << " in " << c.input;
        EXPECT_EQ(Rest(in), c.rest) << c.token << " in " << c.input;
    }
}

TEST(MatrixTextTokens, AStreamAtItsEndHoldsNoToken)
{
    // The skipper after a token's trailing blank meets the end; the next token must fail.
    std::istringstream in("a");
    in >> KTextToken("a ", 1);
    EXPECT_FALSE(in.fail());
    EXPECT_TRUE(in.eof());
    in >> KTextToken("b", 1);
    EXPECT_TRUE(in.fail());

    std::istringstream search("a");
    // The first token uses up the whole text, so the search has nothing left to look through and
    // must fail as the plain token does above.
    search >> KTextToken("a ", 1) >> KTextSearchToken('a');
    EXPECT_TRUE(search.fail());
}

TEST(MatrixTextSkip, EachSkipperStopsAtWhatItDoesNotKnow)
{
    struct Case {
        const char* name;
        MatrixTextSkipRoutine skip;
        const char* input;
        const char* rest;
        bool good;
    };
    const Case cases[] = {
        {"comments", MatrixTextSkipBlanksAndComments, " // c\n /* d */\x1a 5", "5", true},
        {"comments, lone slash", MatrixTextSkipBlanksAndComments, "/x", "x", true},
        {"comments, percent", MatrixTextSkipBlanksAndComments, " % c", "% c", true},
        {"comments, to the end", MatrixTextSkipBlanksAndComments, "  // c", "", false},
        {"comments, unterminated", MatrixTextSkipBlanksAndComments, "  /* c *", "/* c *", false},
        {"comments, nested opener", MatrixTextSkipBlanksAndComments, "/*/ x */y", "y", true},
        {"block", MatrixTextSkipBlanksAndBlockComments, " /* a */ // b", "/ b", true},
        {"percent", MatrixTextSkipBlanksAndPercentComments, " % c\n  5", "5", true},
        {"percent, slashes", MatrixTextSkipBlanksAndPercentComments, " /* x */", "/* x */", true},
        {"blanks", MatrixTextSkipBlanks, " \n\x1a// x", "// x", true},
        {"line", MatrixTextSkipLine, "abc\ndef", "def", true},
        {"line, to the end", MatrixTextSkipLine, "abc", "", false},
        {"block comment", MatrixTextSkipBlockComment, "a */b", "b", true},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        c.skip(in);
        EXPECT_EQ(in.good(), c.good) << c.name;
        // Running into the end may set eof but not fail, so that a matrix at the very end of the
        // input can still succeed. A stream that is neither good nor at eof is left out of this
        // check.
        if (c.good || in.eof()) {
            EXPECT_FALSE(in.fail()) << c.name;
        }
        EXPECT_EQ(Rest(in), c.rest) << c.name;
    }

    std::istringstream failed(" x");
    failed.setstate(std::ios::failbit);
    MatrixTextSkipBlanks(failed);
    // On a failed stream the skipper consumes nothing, so even the leading blank is still there.
    EXPECT_EQ(Rest(failed), " x");
}

TEST(MatrixTextTokens, TokenObjects)
{
    KTextToken token("Abc", 0);
    // SetExact returns the previous setting, here 0, and not the new one.
    EXPECT_EQ(token.SetExact(1), 0);
    EXPECT_EQ(token.IsExact(), 1);
    const KTextToken copy(token);
    EXPECT_STREQ(copy.GetText(), "Abc");
    EXPECT_EQ(copy.IsExact(), 1);
    // A token made from a single character is exact without being told so.
    EXPECT_EQ(KTextToken(';').IsExact(), 1);
    const KTextSearchToken search("xy");
    EXPECT_EQ(search.GetToken().IsExact(), 1);
    std::ostringstream out;
    out << token << KTextToken('!') << search;
    token.Write(out);
    // Write and the output operator give the same bare text, without quotes or blanks; the last
    // Abc comes from Write.
    EXPECT_EQ(out.str(), "Abc!xyAbc");
}

TEST(MatrixSetText, WriteAndReadBack)
{
    EXPECT_EQ([] { std::ostringstream o; o << FltMatrixSet(); return o.str(); }(), "[]");
    FltMatrixSet two(2, 1, 1);
    two.GetMatrix(0)(0, 0) = 1;
    two.GetMatrix(1)(0, 0) = 2;
    std::ostringstream out;
    out << two;
    EXPECT_EQ(out.str(), "[[1];\n [2]]");

    // The width reaches every element, each choosing its own layout.
    FltMatrixSet wide(2);
    wide.GetMatrix(0) = Filled(1, 8);
    wide.GetMatrix(1) = Filled(3, 3);
    std::ostringstream padded;
    padded << std::setw(10) << wide;
    const std::string text = padded.str();
    // Eight columns of width 10 need 88 characters, so the first element is turned and ends in an
    // apostrophe; the 3x3 one needs 33 and is not. The padded -3 after it shows that the width was
    // not used up by the first element.
    EXPECT_NE(text.find("]';\n [        -3,"), std::string::npos) << text;

    std::istringstream in(text);
    FltMatrixSet back(in);
    ASSERT_EQ(back.GetNumberOfMatrices(), 2);
    EXPECT_EQ(back.GetMatrix(0), wide.GetMatrix(0));
    EXPECT_EQ(Shape(back.GetMatrix(0)), "1x8");
    EXPECT_EQ(back.GetMatrix(1), wide.GetMatrix(1));
}

TEST(MatrixSetText, ReadCases)
{
    struct Case {
        const char* text;
        bool result;
        std::vector<std::string> shapes;
    };
    // Elements may differ in shape. Most failures leave an empty set, but a missing semicolon as
    // in "[[1] [2]]" keeps the two elements that were read, so callers must go by the result and
    // not by the count.
    const Case cases[] = {
        {"[[1]; [2, 3]]", true, {"1x1", "1x2"}},
        {"[[1] [2]]", false, {"1x1", "1x1"}},
        {"[]", true, {}},
        {" [ /* none */ ]", true, {}},
        {"[[1, 2]'; []; [3]]", true, {"2x1", "0x0", "1x1"}},
        {"[[1]; x]", false, {}},
        {"[[1];]", false, {}},
        {"[[1]", false, {}},
        {"[[1]; [2]", false, {}},
        {"[1]", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        // The three initial elements show that reading replaces the contents, also when it fails.
        FltMatrixSet set(3);
        EXPECT_EQ(set.ReadText(in), c.result) << c.text;
        std::vector<std::string> shapes;
        for (int i = 0; i < set.GetNumberOfMatrices(); ++i)
            shapes.push_back(Shape(set.GetMatrix(i)));
        EXPECT_EQ(shapes, c.shapes) << c.text;
    }
}

TEST(MatrixSetText, AtMost1792Matrices)
{
    for (int n : {1792, 1793}) {
        std::istringstream in("[" + Repeat("[1]; ", n - 1) + "[1]]");
        FltMatrixSet set;
        in >> set;
        EXPECT_EQ(!in.fail(), n == 1792) << n;
        // One matrix too many discards the whole set, whereas a matrix with too many rows keeps
        // the rows it has.
        EXPECT_EQ(set.GetNumberOfMatrices(), n == 1792 ? n : 0) << n;
    }
}
