// Matrices in the XML archive: typed matrices as rows of right-aligned values, how a row text
// is split and read, the shape and row errors, and FltMatrix values as their bracket text.
// Built once per deliverable: exponents and FltMatrix support differ between builds.
#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "archive_fixture.h"
#include "error_codes.h"
#include "geometry/FltMatrix.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

#if defined(KBUILD_PROBE)
// Decides which text the row test expects for 0.00001: "1e-05" in this build, "1e-005" in the
// others.
const bool kTwoDigitExponents = true;
#else
const bool kTwoDigitExponents = false;
#endif
#if defined(KBUILD_API)
// In this build writing or reading a FltMatrix returns 1 and changes nothing. The bracket text
// test then follows a branch of its own, and the FltMatrix error test is skipped.
const bool kStoresFltMatrix = false;
#else
const bool kStoresFltMatrix = true;
#endif

// A value right-aligned in its field of 20.
std::string Field(const std::string& value)
{
    // size() is unsigned, so 20 - size would wrap to a huge count for a longer text; the test
    // gives such a text no blanks. "-12" gets 17 blanks in front.
    return std::string(value.size() < 20 ? 20 - value.size() : 0, ' ') + value;
}

std::string Row(const std::vector<std::string>& values)
{
    std::string row;
    // The separator stands outside the fields: {"9", "8"} gives 19 blanks and 9, then "; ", then
    // 19 blanks and 8, 42 characters in all.
    for (std::size_t i = 0; i < values.size(); ++i)
        row += (i > 0 ? "; " : "") + Field(values[i]);
    return row;
}

class ArchiveMatrices : public ArchiveFixture {
protected:
    // Writes the values as a matrix, reads them into a second vector and compares exactly, so the
    // values given must survive their text form. A failed ASSERT leaves only this helper, and the
    // calling test goes on with its next type.
    template <class T>
    void ExpectRoundTrip(const std::vector<T>& values, int columns)
    {
        // Every call takes a fresh name, so a matrix is never read back from an element of an
        // earlier call.
        const std::string name = "M" + std::to_string(++matrices_);
        const int size = static_cast<int>(values.size());
        ASSERT_EQ(archive.WriteObject(name, values.data(), columns, size), 0) << name;
        std::vector<T> read(values.size());
        ASSERT_EQ(archive.ReadObject(name, read.data(), columns, size), 0) << name;
        EXPECT_EQ(read, values) << name;
    }

private:
    // Raised before use, so names run from M1. GoogleTest makes a new fixture object for each
    // test, which starts the count again.
    int matrices_ = 0;
};

TEST_F(ArchiveMatrices, RowsHoldRightAlignedValuesSeparatedBySemicolons)
{
    // The last two arguments are the columns and the number of all elements, not of rows: 3 and 3
    // make one row, 3 and 6 below make two.
    const int ints[] = {7, -12, 100000};
    ASSERT_EQ(archive.WriteObject("Ints", ints, 3, 3), 0);
    const double doubles[] = {1.5, -2, 0.1, 0.00001, 100, 1.0 / 3};
    ASSERT_EQ(archive.WriteObject("Doubles", doubles, 3, 6), 0);
    const std::string small = kTwoDigitExponents ? "1e-05" : "1e-005";
    EXPECT_EQ(archive.GetContents(),
              Document("<Ints>\r\n<row0>" + Row({"7", "-12", "100000"}) + "</row0>\r\n</Ints>\r\n"
                       "<Doubles>\r\n<row0>" + Row({"1.5", "-2", "0.1"}) + "</row0>\r\n"
                       "<row1>" + Row({small, "100", "0.3333333333333333"}) + "</row1>\r\n</Doubles>\r\n"));

    double read[6] = {};
    ASSERT_EQ(archive.ReadObject("Doubles", read, 3, 6), 0);
    EXPECT_EQ(read[3], 0.00001);
    // The sixteen digits 0.3333333333333333 are enough to give back exactly the double nearest to
    // a third.
    EXPECT_EQ(read[5], 1.0 / 3);

    // Sixteen digits, not seventeen: the sum comes back as the number it prints as.
    const double sum[] = {0.1 + 0.2};
    archive.WriteObject("Sum", sum, 1, 1);
    ASSERT_EQ(archive.ReadObject("Sum", read, 1, 1), 0);
    // As a double 0.1 + 0.2 is 0.30000000000000004; rounded to sixteen digits it is written as
    // 0.3.
    EXPECT_EQ(read[0], 0.3);
    // A float is written with six significant digits, so 3.14159265 becomes 3.14159.
    const float pi[] = {3.14159265f};
    archive.WriteObject("Pi", pi, 1, 1);
    EXPECT_NE(archive.GetContents().find("<row0>" + Field("3.14159") + "</row0>"), std::string::npos);
}

TEST_F(ArchiveMatrices, EveryElementTypeRoundTrips)
{
    ExpectRoundTrip<char>({'x', 'Y', '#', '\0'}, 2);
    ExpectRoundTrip<unsigned char>({'a', 'B', 0}, 3);
    // The integer cases include the limits of their types, where a conversion through a narrower
    // or differently signed type would show.
    ExpectRoundTrip<short>({-32768, 0, 32767, 5}, 2);
    ExpectRoundTrip<unsigned short>({0, 65535}, 1);
    ExpectRoundTrip<int>({INT_MIN, INT_MAX, -1, 0, 1, 2}, 3);
    ExpectRoundTrip<unsigned int>({0u, 4294967295u}, 2);
    // Written as a difference because 2147483648L does not fit a 32-bit long, the width of long on
    // Windows.
    ExpectRoundTrip<long>({-2147483647L - 1, 2147483647L}, 1);
    ExpectRoundTrip<unsigned long>({4294967295ul, 1ul}, 2);
    // An exact comparison holds because these floats need no more than six digits; 123456 uses all
    // six.
    ExpectRoundTrip<float>({0.5f, -1e-10f, 123456.f}, 3);
    ExpectRoundTrip<double>({0.1, -1e300, 0.375, 2.5e-8}, 2);
    // A text longer than 20 gets no padding and is not cut. Blanks inside a text stay, since only
    // leading ones are dropped.
    ExpectRoundTrip<std::string>({"short", "a text that is longer than twenty characters", "x", "in  between"}, 2);
}

TEST_F(ArchiveMatrices, TextElementsLoseLeadingBlanksAndSplitAtSemicolons)
{
    // Padding and a text's own leading blanks look the same in a row, so both go. The second text
    // makes the row split into lead, a and b; with two columns, b is an extra value and is
    // ignored.
    const std::string texts[] = {"   lead", "a;b"};
    ASSERT_EQ(archive.WriteObject("Texts", texts, 2, 2), 0);
    std::string read[2];
    ASSERT_EQ(archive.ReadObject("Texts", read, 2, 2), 0);
    EXPECT_EQ(read[0], "lead");
    EXPECT_EQ(read[1], "a");
}

TEST_F(ArchiveMatrices, AShapeThatIsNoWholeNumberOfRowsIsRefused)
{
    const int values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string before = archive.GetContents();
    // Columns come first in the braces. {4, 6} leaves two values over after one row; the others
    // have no columns, negative columns or a negative size. {0, 0} is refused too, though its size
    // is 0.
    struct Case {
        int columns;
        int size;
    };
    for (const Case c : {Case{4, 6}, Case{0, 4}, Case{0, 0}, Case{-2, 4}, Case{1, -2}}) {
        EXPECT_EQ(archive.WriteObject("M", values, c.columns, c.size), 1119) << c.columns << " " << c.size;
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1119});
        EXPECT_EQ(archive.GetContents(), before);
    }

    // A sound matrix of four rows is stored first, so the refusals below come from the shape asked
    // for and not from a missing element.
    archive.WriteObject("M", values, 2, 8);
    for (const Case c : {Case{4, 6}, Case{0, 4}, Case{0, 0}, Case{-2, 4}, Case{1, -2}}) {
        // The zeros must survive: a bad shape is refused before any value is stored.
        int buffer[8] = {};
        EXPECT_EQ(archive.ReadObject("M", buffer, c.columns, c.size), 1136) << c.columns << " " << c.size;
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1136});
        for (int b : buffer)
            EXPECT_EQ(b, 0);
    }
}

TEST_F(ArchiveMatrices, AMatrixOfNoRows)
{
    // A size of 0 is a whole number of rows, so the write succeeds, and it accepts a null pointer
    // because there is nothing to fetch.
    ASSERT_EQ(archive.WriteObject("Empty", static_cast<const double*>(nullptr), 3, 0), 0);
    // The named matrix before it used up number 1 without showing it, so this one carries ref 2.
    ASSERT_EQ(archive.WriteObject("", static_cast<const double*>(nullptr), 1, 0), 0);
    EXPECT_EQ(archive.GetContents(), Document("<Empty/>\r\n<MATRIX ref=\"2\"/>\r\n"));
    double buffer[1] = {4};
    EXPECT_EQ(archive.ReadObject("Empty", buffer, 3, 0), 0);
    EXPECT_EQ(buffer[0], 4);
    // Unlike the write, a read refuses a null buffer even when no rows are asked for.
    EXPECT_EQ(archive.ReadObject("Empty", static_cast<double*>(nullptr), 3, 0), 1137);
    // A missing element is reported before a missing buffer.
    EXPECT_EQ(archive.ReadObject("Absent", static_cast<double*>(nullptr), 3, 0), 1138);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1138});
}

TEST_F(ArchiveMatrices, ANamedMatrixWrittenAgainKeepsOnlyTheNewRows)
{
    // Three rows, then one: a write that only overwrote rows in place would leave row1 and row2 of
    // the first matrix behind.
    const short big[] = {1, 2, 3, 4, 5, 6};
    const short small[] = {9, 8};
    archive.WriteObject("S", big, 2, 6);
    archive.WriteObject("S", small, 2, 2);
    EXPECT_EQ(archive.GetContents(), Document("<S>\r\n<row0>" + Row({"9", "8"}) + "</row0>\r\n</S>\r\n"));
}

TEST_F(ArchiveMatrices, AnonymousMatricesAreReadInWritingOrder)
{
    const int first[] = {1, 2, 3, 4};
    const int second[] = {5, 6};
    archive.WriteObject("", first, 2, 4);
    archive.WriteObject("", second, 2, 2);
    archive.WriteObject("Named", second, 2, 2);
    // Two rows after the first matrix's own number: the second is three further on.
    const std::string text = archive.GetContents();
    EXPECT_NE(text.find("<MATRIX ref=\"1\">"), std::string::npos);
    EXPECT_NE(text.find("<MATRIX ref=\"4\">"), std::string::npos);

    // Each anonymous read takes the next MATRIX element, so the shapes must be asked for in the
    // order they were written.
    int read[4] = {};
    ASSERT_EQ(archive.ReadObject("", read, 2, 4), 0);
    EXPECT_EQ(read[3], 4);
    ASSERT_EQ(archive.ReadObject("", read, 2, 2), 0);
    EXPECT_EQ(read[1], 6);
    // Both anonymous matrices are used up. The named one is not part of that sequence, although it
    // was written after them.
    EXPECT_EQ(archive.ReadObject("", read, 2, 2), 1138);
    // Reading by name uses nothing up: the same element can be read again and again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(archive.ReadObject("Named", read, 2, 2), 0);
}

TEST_F(ArchiveMatrices, AReadOnlyArchiveRefusesTheFirstRow)
{
    KArchiveXML readOnly("", 0, false, "");
    ASSERT_EQ(readOnly.SetContents("", true), 0);
    const long values[] = {1, 2, 3, 4};
    EXPECT_EQ(readOnly.WriteObject("L", values, 2, 4), 1118);
    // The codes run from the cause to the outermost call, whose code is the one returned. There
    // are two rows to write but a single 1115, so the write stops at the first refused row.
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1115, 1118, 1118}));
    // With no rows nothing is written, so even a read-only archive has nothing to refuse.
    EXPECT_EQ(readOnly.WriteObject("L", values, 2, 0), 0);
}

TEST_F(ArchiveMatrices, RowsBeyondTheBufferAreIgnoredAndMissingRowsReported)
{
    const int values[] = {1, 2, 3, 4, 5, 6};
    archive.WriteObject("Three", values, 2, 6);
    // Four elements in two columns ask for two of the three stored rows.
    int fewer[4] = {};
    EXPECT_EQ(archive.ReadObject("Three", fewer, 2, 4), 0);
    EXPECT_EQ(fewer[3], 4);

    // Four rows are asked for and three exist. The first six values are filled in before row3 is
    // found missing, and the last two keep their -1: a failed read can leave a partly filled
    // buffer.
    int more[8] = {0, 0, 0, 0, 0, 0, -1, -1};
    EXPECT_EQ(archive.ReadObject("Three", more, 2, 8), 1135);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1113, 1135}));
    EXPECT_EQ(more[5], 6);
    EXPECT_EQ(more[6], -1);
    // Back at the caller's level.
    int next[2] = {};
    // Found only if the failed read before it stepped back out of the matrix element.
    EXPECT_EQ(archive.ReadObject("Three", next, 2, 2), 0);
}

TEST_F(ArchiveMatrices, ARowWithTooFewValuesIsRefusedWhole)
{
    // Hand-edited rows: extra values are ignored; a short row never borrows values.
    Load("<M><row0>1; 2; 3; 99</row0><row1>4; 5</row1></M>");
    // Two rows of three. Row 0 drops its extra 99; row 1 has two values, so not even its 4 and 5
    // are stored, while row 0 stays read.
    int buffer[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(archive.ReadObject("M", buffer, 3, 6), 1135);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1135});
    EXPECT_EQ(buffer[2], 3);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(buffer[i], -1) << i;
}

TEST_F(ArchiveMatrices, HowATokenBecomesAnElement)
{
    Load("<I><row0>;  2.5;abc;+7;-;12abc</row0></I>"
         "<D><row0>1e-05; 0x10; -.5; 1.5e; x</row0></D>"
         "<C><row0>a; 7; -3; ;b c</row0></C>");
    // The row splits into six tokens, the first of them empty. The -9 shows that an empty token
    // leaves its element as it was.
    int ints[6] = {-9, 0, 0, 0, 0, 0};
    ASSERT_EQ(archive.ReadObject("I", ints, 6, 6), 0);
    EXPECT_EQ(ints[0], -9);   // empty: unchanged
    EXPECT_EQ(ints[1], 2);    // the integer part
    EXPECT_EQ(ints[2], 'a');  // no number: the first character's code
    EXPECT_EQ(ints[3], 7);
    EXPECT_EQ(ints[4], '-');
    EXPECT_EQ(ints[5], 12);

    double doubles[5] = {};
    ASSERT_EQ(archive.ReadObject("D", doubles, 5, 5), 0);
    EXPECT_EQ(doubles[0], 1e-05);
    // No hexadecimal: reading "0x10" stops at the x, which leaves 0.
    EXPECT_EQ(doubles[1], 0);
    EXPECT_EQ(doubles[2], -0.5);
    // An exponent without digits is dropped and the number before it kept.
    EXPECT_EQ(doubles[3], 1.5);
    EXPECT_EQ(doubles[4], 'x');

    // The 'k' marks the element whose token is blank.
    char chars[5] = {0, 0, 0, 'k', 0};
    ASSERT_EQ(archive.ReadObject("C", chars, 5, 5), 0);
    EXPECT_EQ(chars[0], 'a');
    // A numeric token gives a char its number, not its digit: 7, not '7'.
    EXPECT_EQ(chars[1], 7);
    EXPECT_EQ(chars[2], -3);
    EXPECT_EQ(chars[3], 'k');
    EXPECT_EQ(chars[4], 'b');
}

TEST_F(ArchiveMatrices, RefusedWritesLeaveTheDocumentAlone)
{
    const int values[] = {1, 2};
    const std::string before = archive.GetContents();
    // A blank inside a name or a digit at its start makes it no valid tag, hence 1144.
    EXPECT_EQ(archive.WriteObject("a b", values, 1, 2), 1144);
    EXPECT_EQ(archive.WriteObject("9lives", values, 1, 2), 1144);
    EXPECT_EQ(archive.WriteObject("Null", static_cast<const int*>(nullptr), 1, 2), 1118);
    // Only the last call's entry is listed, though two refused calls came before it.
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1118});
    EXPECT_EQ(archive.GetContents(), before);
}

TEST_F(ArchiveMatrices, AFltMatrixIsStoredAsItsBracketText)
{
    FltMatrix one(1, 1);
    one(0, 0) = 1.23456789;
    FltMatrix identity(2, 2);
    identity(0, 0) = 1;
    identity(0, 1) = 0;
    identity(1, 0) = 0;
    identity(1, 1) = 1;
    // The text of this 2 by 78 matrix ends in ]' instead of ], and reading it must still give back
    // 2 rows and 78 columns.
    FltMatrix wide(2, 78);
    for (int c = 0; c < 78; ++c) {
        wide(0, c) = c + 0.5;
        wide(1, c) = -c;
    }
    const FltMatrix empty;
    const std::string before = archive.GetContents();

    if (!kStoresFltMatrix) {
        EXPECT_EQ(archive.WriteObject("One", one), 1);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1});
        EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(), "Not (yet) Implemented (T850_NOT_IMPLEMENTED)");
        EXPECT_EQ(archive.GetContents(), before);
        // The element exists and holds bracket text, so the 1 from the read below is the missing
        // support and not a missing element.
        archive.WriteObject("One", std::string("[1]"));
        EXPECT_EQ(archive.ReadObject("One", &one), 1);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1});
        EXPECT_EQ(one(0, 0), 1.23456789);
        return;
    }

    ASSERT_EQ(archive.WriteObject("One", one), 0);
    ASSERT_EQ(archive.WriteObject("Identity", identity), 0);
    ASSERT_EQ(archive.WriteObject("Wide", wide), 0);
    ASSERT_EQ(archive.WriteObject("Empty", empty), 0);
    const std::string text = archive.GetContents();
    EXPECT_NE(text.find("<One>[1.23457]</One>"), std::string::npos);
    EXPECT_NE(text.find("<Identity>[1, 0;\n 0, 1]</Identity>"), std::string::npos);
    EXPECT_NE(text.find("]'</Wide>"), std::string::npos);
    EXPECT_NE(text.find("<Empty>[]</Empty>"), std::string::npos);

    FltMatrix read;
    ASSERT_EQ(archive.ReadObject("One", &read), 0);
    ASSERT_EQ(read.GetNumberOfRows(), 1);
    // Six significant digits are stored, so 1.23456789 comes back as 1.23457: a FltMatrix does not
    // keep full double precision.
    EXPECT_EQ(read(0, 0), 1.23457);
    ASSERT_EQ(archive.ReadObject("Identity", &read), 0);
    EXPECT_EQ(read.GetNumberOfColumns(), 2);
    EXPECT_TRUE(read.IsEqual(identity, 1e-12));
    ASSERT_EQ(archive.ReadObject("Wide", &read), 0);
    EXPECT_TRUE(read.IsEqual(wide, 1e-12));
    // The same variable held the wide matrix a moment ago, so reading the empty one must also
    // shrink it.
    ASSERT_EQ(archive.ReadObject("Empty", &read), 0);
    EXPECT_EQ(read.GetNumberOfElements(), 0);
}

TEST_F(ArchiveMatrices, FltMatrixErrors)
{
    if (!kStoresFltMatrix)
        GTEST_SKIP() << "this build stores no FltMatrix";
    FltMatrix matrix(1, 1);
    matrix(0, 0) = 5;
    // A text without brackets is found but is no matrix: 1146, where an absent element gives 1113.
    archive.WriteObject("NotAMatrix", std::string("1 2 3"));
    EXPECT_EQ(archive.ReadObject("NotAMatrix", &matrix), 1146);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1146});
    EXPECT_EQ(archive.ReadObject("Absent", &matrix), 1113);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1113});
    EXPECT_EQ(archive.ReadObject("NotAMatrix", static_cast<FltMatrix*>(nullptr)), 1112);
    EXPECT_EQ(archive.WriteObject("a b", matrix), 1144);

    // Anonymous matrices are anonymous texts, read in the one sequence of texts.
    FltMatrix two(1, 1);
    two(0, 0) = 2;
    // A text and a matrix, both without names. The reads below must keep this order, because they
    // share one position in the sequence.
    archive.WriteObject("", std::string("first"));
    archive.WriteObject("", two);
    std::string firstText;
    ASSERT_EQ(archive.ReadObject("", &firstText), 0);
    EXPECT_EQ(firstText, "first");
    FltMatrix read;
    ASSERT_EQ(archive.ReadObject("", &read), 0);
    EXPECT_EQ(read(0, 0), 2);

    KArchiveXML readOnly("", 0, false, "");
    ASSERT_EQ(readOnly.SetContents("", true), 0);
    // A FltMatrix is written as one text and not row by row, so 1115 is returned itself, with no
    // 1118 above it.
    EXPECT_EQ(readOnly.WriteObject("M", matrix), 1115);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1115});
}

}
