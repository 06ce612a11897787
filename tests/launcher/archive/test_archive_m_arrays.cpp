// Arrays and matrices read from the text archive, and every writer's output read back.
#include "geometry/FltMatrix.h"
#include "launcher/archive/KArchiveM.h"
#include "text_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads arrays and matrices from short texts into marked buffers, then writes values of many
// element types and reads them back. Two tables drive the failing and succeeding reads: each case
// opens its own reader, fills a buffer with the marker and compares the result code, the whole
// buffer and the error tree. That pins both what a refused read reports and how many elements it
// had stored before it stopped. The round trips write through one archive and read the text
// through another, so writers and readers must agree on the format. The marker works because no
// text here contains -7.
const int kUntouched = -7;

struct ArrayCase {
    const char* text;
    int size;
    int result;
    std::vector<int> buffer;  // all of it afterwards, kUntouched where nothing was stored
    // Listed from the first cause to the code that ReadObject() returned; empty stands for
    // success, see Errors().
    std::vector<int> errors;
};

struct MatrixCase {
    const char* text;
    // Columns as they are after a transposition: the 2 x 3 text closed with ]' is read with 2.
    int columns;
    // Counts all elements, not rows: 6 with 3 columns means two rows.
    int size;
    int result;
    std::vector<int> buffer;
    std::vector<int> errors;
};

// Turns a table's empty list into {0}, which is what ErrorCodes() gives when the tree holds
// nothing but its cleared root, so that successful cases can leave the list out.
std::vector<int> Errors(const std::vector<int>& expected)
{
    return expected.empty() ? std::vector<int>{0} : expected;
}

}

TEST(TextArchiveArrays, IntArrays)
{
    const int u = kUntouched;
    // Elements are stored as they are converted: [1 x 3] leaves the 1 in place and nothing after
    // it. A bad first element gives 1000116, a bad later one 1000110. A count that differs is
    // refused before anything is stored, in both directions.
    const ArrayCase cases[] = {
        {"a = [1 2 3];\n", 3, 0, {1, 2, 3}, {}},
        {"a = [ \n1\n-2\n]';\n", 2, 0, {1, -2}, {}},
        {"a = [1 2; 3 4];\n", 4, 0, {1, 2, 3, 4}, {}},
        {"a = [1,2,3]';\n", 3, 0, {1, 2, 3}, {}},
        {"a = [ ];\n", 0, 0, {u}, {}},
        // A count that differs is appended to the tree as it stands (here the cleared root).
        {"a = [1 2 3];\n", 4, 1000115, {u, u, u, u}, {0, 1000115}},
        {"a = [1 2 3];\n", 2, 1000115, {u, u}, {0, 1000115}},
        {"a = 5;\n", 1, 1000114, {u}, {1000114}},
        {"a = '5';\n", 1, 1000114, {u}, {1000114}},
        {"b = [1];\n", 1, 1000113, {u}, {1000107, 1000113}},
        {"a = [1 2\n", 2, 1000113, {u, u}, {1000128, 1000104, 1000113}},
        {"a = [1 x 3];\n", 3, 1000110, {1, u, u}, {1000111, 1000110}},
        {"a = [x 2 3];\n", 3, 1000116, {u, u, u}, {1000111, 1000116}},
    };
    for (const ArrayCase& c : cases) {
        TextReader r(c.text);
        // Sized by the expected contents, not by c.size: the empty array is read with size 0 but
        // still has one marked element to show that nothing was written.
        std::vector<int> buffer(c.buffer.size(), kUntouched);
        EXPECT_EQ(r.Archive().ReadObject("a", buffer.data(), c.size), c.result) << c.text << " size " << c.size;
        EXPECT_EQ(buffer, c.buffer) << c.text << " size " << c.size;
        EXPECT_EQ(ErrorCodes(), Errors(c.errors)) << c.text << " size " << c.size;
    }
}

// The types whose conversion cannot fail read a value without a number as 0.
TEST(TextArchiveArrays, ConversionsThatNeverFail)
{
    TextReader r("a = [1 x 3];\n");
    long longs[3] = {};
    unsigned long ulongs[3] = {};
    double doubles[3] = {};
    // Filled with 9 so that an element the read never reached differs from one stored as 0.
    float floats[3] = {9, 9, 9};
    EXPECT_EQ(r.Archive().ReadObject("a", longs, 3), 0);
    EXPECT_EQ(r.Archive().ReadObject("a", ulongs, 3), 0);
    EXPECT_EQ(r.Archive().ReadObject("a", doubles, 3), 0);
    EXPECT_EQ(longs[1], 0);
    // Finding the 3 shows that the read went on past the x.
    EXPECT_EQ(ulongs[2], 3u);
    EXPECT_EQ(doubles[1], 0.0);
    // Float fails where double does not: the 1 is stored, then x stops the read and the 9 after it
    // stays.
    EXPECT_EQ(r.Archive().ReadObject("a", floats, 3), 1000110);
    EXPECT_EQ(floats[0], 1.0f);
    EXPECT_EQ(floats[1], 9.0f);
}

TEST(TextArchiveArrays, IntMatrices)
{
    const int u = kUntouched;
    // The count is checked before the shape: five values in two rows fail size 6 with 1000119, and
    // pass size 5 only to fail with 1000120, as 5 does not divide by 2. Both leave the buffer
    // alone. A bad element is met later, and before any transposition: [1 2; 3 x]' leaves 1 2 3 in
    // the order of the text, not 1 3 2.
    const MatrixCase cases[] = {
        {"m = [1 2 3; 4 5 6];\n", 3, 6, 0, {1, 2, 3, 4, 5, 6}, {}},
        {"m = [ \n1 2 3 ;\n4 5 6 ;\n];\n", 3, 6, 0, {1, 2, 3, 4, 5, 6}, {}},
        {"m = [1 2 3; 4 5 6]';\n", 2, 6, 0, {1, 4, 2, 5, 3, 6}, {}},
        {"m = [1 2 3; 4 5 6]';\n", 3, 6, 1000121, {u, u, u, u, u, u}, {1000121}},
        {"m = [1 2 3; 4 5 6];\n", 2, 6, 1000121, {u, u, u, u, u, u}, {1000121}},
        {"m = [1 2; 3 4 5 6];\n", 3, 6, 0, {1, 2, 3, 4, 5, 6}, {}},
        {"m = [1 2 3; 4 5];\n", 3, 5, 1000120, {u, u, u, u, u}, {1000120}},
        {"m = [1 2 3; 4 5];\n", 3, 6, 1000119, {u, u, u, u, u, u}, {1000119}},
        {"m = [1 2; 3 x];\n", 2, 4, 1000110, {1, 2, 3, u}, {1000111, 1000110}},
        {"m = [x 2; 3 4];\n", 2, 4, 1000110, {u, u, u, u}, {1000111, 1000110}},
        {"m = [1 2; 3 x]';\n", 2, 4, 1000110, {1, 2, 3, u}, {1000111, 1000110}},
        {"m = 5;\n", 1, 1, 1000114, {u}, {1000114}},
        {"n = [1];\n", 1, 1, 1000113, {u}, {1000107, 1000113}},
        // No rows at all: nothing to divide, nothing stored, whatever the columns.
        {"m = [ ];\n", 3, 0, 0, {u}, {}},
        {"m = [ ];\n", 0, 0, 0, {u}, {}},
        {"m = [ ]';\n", 2, 0, 0, {u}, {}},
    };
    for (const MatrixCase& c : cases) {
        TextReader r(c.text);
        std::vector<int> buffer(c.buffer.size(), kUntouched);
        EXPECT_EQ(r.Archive().ReadObject("m", buffer.data(), c.columns, c.size), c.result)
            << c.text << " columns " << c.columns << " size " << c.size;
        EXPECT_EQ(buffer, c.buffer) << c.text << " columns " << c.columns;
        EXPECT_EQ(ErrorCodes(), Errors(c.errors)) << c.text << " columns " << c.columns;
    }
}

// Each element type written as a scalar, an array and a 2 x 3 matrix, and read back.
template <class T>
class TextArchiveRoundTrip : public ::testing::Test {
};

using ElementTypes = ::testing::Types<char, unsigned char, short, unsigned short, int, unsigned int, long,
                                      unsigned long, float, double>;
TYPED_TEST_SUITE(TextArchiveRoundTrip, ElementTypes);

// Gives six values, enough for the 2 x 3 matrix. Integers get both limits, their neighbours and
// small numbers; for short that is -32768, 32767, 0, 1, -32767, 42.
template <class T>
std::vector<T> Samples()
{
    if (std::numeric_limits<T>::is_integer) {
        // The 32-bit limits for long and unsigned long: the archive's width.
        const long long lowest = sizeof(T) >= 4 ? (std::numeric_limits<T>::is_signed ? INT32_MIN : 0)
                                                : static_cast<long long>(std::numeric_limits<T>::lowest());
        // INT32_MAX and UINT32_MAX meet as unsigned int, which holds both, so neither changes
        // before it is widened to long long.
        const long long highest = sizeof(T) >= 4 ? (std::numeric_limits<T>::is_signed ? INT32_MAX : UINT32_MAX)
                                                 : static_cast<long long>(std::numeric_limits<T>::max());
        return {static_cast<T>(lowest), static_cast<T>(highest), T(0), T(1), static_cast<T>(lowest + 1), T(42)};
    }
    // Values the four decimals hold exactly.
    return {T(-1234.5), T(0.25), T(0), T(1e6), T(-0.0625), T(3)};
}

TYPED_TEST(TextArchiveRoundTrip, ScalarsArraysAndMatrices)
{
    const std::vector<TypeParam> values = Samples<TypeParam>();
    TextWriter w;
    KArchiveM& out = w.Archive();
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(out.WriteObject("s" + std::to_string(i), values[i]), 0);
    ASSERT_EQ(out.WriteObject("array", values.data(), 6), 0);
    // Three columns and six values in all, hence two rows, taken row by row.
    ASSERT_EQ(out.WriteObject("matrix", values.data(), 3, 6), 0);

    TextReader r(w.Text());
    KArchiveM& in = r.Archive();
    for (std::size_t i = 0; i < values.size(); ++i) {
        // 5 is in neither list of samples, so a read that stores nothing is noticed.
        TypeParam value = TypeParam(5);
        EXPECT_EQ(in.ReadObject("s" + std::to_string(i), &value), 0) << w.Text();
        EXPECT_EQ(value, values[i]) << i;
    }
    std::vector<TypeParam> array(6);
    EXPECT_EQ(in.ReadObject("array", array.data(), 6), 0);
    EXPECT_EQ(array, values);
    std::vector<TypeParam> matrix(6);
    EXPECT_EQ(in.ReadObject("matrix", matrix.data(), 3, 6), 0);
    EXPECT_EQ(matrix, values);
    // A matrix read as an array gives its values row by row as well.
    EXPECT_EQ(in.ReadObject("matrix", array.data(), 6), 0);
    EXPECT_EQ(array, values);
}

TEST(TextArchiveRoundTrip, TextsAndFltMatrices)
{
    FltMatrix F(2, 3);
    // Gives -2, -0.5, 1 in the first row and 2.5, 4, 5.5 in the second, all exact in four
    // decimals.
    for (int i = 0; i < 6; ++i)
        F(i / 3, i % 3) = i * 1.5 - 2;
    TextWriter w;
    // The semicolon stands inside the quotes and must not end the statement.
    ASSERT_EQ(w.Archive().WriteObject("text", std::string("a b; c")), 0);
    ASSERT_EQ(w.Archive().WriteObject("F", F), 0);
    ASSERT_EQ(w.Archive().WriteObject("E", FltMatrix()), 0);

    TextReader r(w.Text());
    std::string text;
    EXPECT_EQ(r.Archive().ReadObject("text", &text), 0);
    EXPECT_EQ(text, "a b; c");
    FltMatrix G;
    EXPECT_EQ(r.Archive().ReadObject("F", &G), 0);
    EXPECT_TRUE(G.IsEqual(F, 1e-12));
    // Given a size first, so that the 0 x 0 found below can only come from the read.
    G.Resize(2, 2);
    EXPECT_EQ(r.Archive().ReadObject("E", &G), 0);
    EXPECT_EQ(G.GetNumberOfRows(), 0);
    EXPECT_EQ(G.GetNumberOfColumns(), 0);
}

TEST(TextArchiveRoundTrip, UnsignedCharExtras)
{
    // 128 and 255 do not fit a signed 8-bit char; as a matrix the rows are 0 255 and 7 128.
    const unsigned char values[] = {0, 255, 7, 128};
    TextWriter w;
    ASSERT_EQ(w.Archive().WriteObject("a", values, 4), 0);
    ASSERT_EQ(w.Archive().WriteObject("m", values, 2, 4), 0);
    TextReader r(w.Text());
    unsigned char array[4] = {};
    unsigned char matrix[4] = {};
    EXPECT_EQ(r.Archive().ReadObject("a", array, 4), 0);
    EXPECT_EQ(r.Archive().ReadObject("m", matrix, 2, 4), 0);
    EXPECT_EQ(std::vector<unsigned char>(array, array + 4), std::vector<unsigned char>(values, values + 4));
    EXPECT_EQ(std::vector<unsigned char>(matrix, matrix + 4), std::vector<unsigned char>(values, values + 4));
}
