/*
 * Pins down the behaviour of 32-bit integer matrices, columns and sets of matrices, along with
 * their conversions to and from the floating-point matrices and their text forms. Small helpers
 * build a matrix from literal rows and turn its shape or contents into strings, so a test compares
 * whole values at once. Several tests also compare element pointers, to tell reused storage from a
 * fresh array. Empty shapes, out-of-range positions, overflow and malformed text get as much
 * attention as ordinary values. The tests share no state, and can run in any order.
 */
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/FixedBlocks.h"
#include "geometry/FltArray.h"
#include "geometry/FltMatrix.h"
#include "geometry/IntArray.h"
#include "geometry/IntArraySet.h"
#include "geometry/IntMatrix.h"
#include "geometry/IntMatrixSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// An integer matrix from its rows: I({{1, 2}, {3, 4}}).
IntMatrix I(std::initializer_list<std::initializer_list<int32_t>> rows)
{
    // The first row fixes the column count and no later row is checked against it, so all rows
    // must have the same length. An empty list gives 0x0.
    const int r = static_cast<int>(rows.size());
    const int c = r > 0 ? static_cast<int>(rows.begin()->size()) : 0;
    IntMatrix m(r, c);
    int i = 0;
    for (const auto& row : rows) {
        int j = 0;
        for (int32_t x : row)
            m(i, j++) = x;
        ++i;
    }
    return m;
}

// A column.
IntMatrix Column(std::initializer_list<int32_t> values)
{
    IntMatrix m(static_cast<int>(values.size()), 1);
    int i = 0;
    for (int32_t x : values)
        m[i++] = x;
    return m;
}

// Tells empty matrices apart: 0x0, 0x1 and 0x3 hold no elements, yet many operations must keep
// their counts.
std::string Shape(const IntMatrix& m)
{
    return std::to_string(m.GetRows()) + "x" + std::to_string(m.GetColumns());
}

// The width travels through the stream, as it would with a plain number. WriteText has to apply it
// to the elements rather than to the opening bracket: -7 at width 3 gives "[ -7]".
std::string Text(const IntMatrix& m, int width = 0)
{
    std::ostringstream out;
    out << std::setw(width);
    m.WriteText(out);
    return out.str();
}

std::string Sized(const IntMatrix& m)
{
    std::ostringstream out;
    m.WriteSized(out);
    return out.str();
}

// Repeatable values from -11 to 11 with mixed signs, starting -11, 3, -6, 8 in storage order. As
// 37 and 23 share no factor, 23 consecutive elements are all different, so a misplaced element
// shows up.
IntMatrix Filled(int rows, int cols)
{
    IntMatrix m(rows, cols);
    for (int i = 0; i < m.GetNumberOfElements(); ++i)
        m[i] = (i * 37) % 23 - 11;
    return m;
}

}

TEST(IntMatrix, SizesKeepTheirCountsAndCopiesAreDeep)
{
    EXPECT_EQ(Shape(IntMatrix()), "0x0");
    const IntMatrix column(0, 1);
    EXPECT_EQ(Shape(column), "0x1");
    EXPECT_EQ(column.GetNumberOfElements(), 0);
    EXPECT_EQ(column.GetElements(), nullptr);
    EXPECT_EQ(Shape(IntMatrix(column)), "0x1");
    // A negative count is taken as zero, while the other count is kept.
    EXPECT_EQ(Shape(IntMatrix(-2, 3)), "0x3");

    const IntMatrix A = I({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(A(1, 0), 4);
    EXPECT_EQ(A[1], 4);  // column by column
    IntMatrix B(A);
    B(0, 0) = 9;
    EXPECT_EQ(A(0, 0), 1);
    EXPECT_NE(A, B);
    EXPECT_EQ(IntMatrix(0, 1), column);
    // Equality looks at the counts too: 1x0 and 0x1 are both without elements but differ.
    EXPECT_NE(IntMatrix(1, 0), column);

    IntMatrix C(2, 3);
    // Assigning a matrix of the same size must copy into the existing array, so the pointer taken
    // here stays valid.
    const int32_t* array = C.GetElements();
    C = A;
    EXPECT_EQ(C.GetElements(), array);
    EXPECT_EQ(C, A);
    const IntMatrix& itself = C;
    C = itself;
    EXPECT_EQ(C, A);
    // B still holds the 9 written above and C equals A, so one swap shows both directions.
    C.Swap(B);
    EXPECT_EQ(C(0, 0), 9);
    EXPECT_EQ(B, A);
}

TEST(IntMatrix, ConversionsWithTheFloatingPointMatrices)
{
    // Conversion rounds down instead of truncating: -2.2 becomes -3, not -2.
    const IntMatrix floored(M({{2.7, -2.2, -3.0}}));
    EXPECT_EQ(floored, I({{2, -3, -3}}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values beyond the 32-bit range stop at its nearest end and NaN becomes 0. A plain cast would
    // be undefined for these inputs.
    EXPECT_EQ(IntMatrix(M({{1e12, -1e12, nan, 2147483647.5}})), I({{kMax, kMin, 0, kMax}}));

    IntMatrix reused(1, 3);
    const int32_t* array = reused.GetElements();
    reused = M({{0.5, 1.5, -0.5}});
    EXPECT_EQ(reused.GetElements(), array);
    EXPECT_EQ(reused, I({{0, 1, -1}}));

    const FltMatrix f(I({{1, -2}, {3, 4}}));
    EXPECT_EQ(f, M({{1, -2}, {3, 4}}));
    EXPECT_EQ(Shape(f), "2x2");
    FltMatrix g(2, 2);
    const double* elements = g.GetElements();
    g = I({{5, 6}, {7, 8}});
    EXPECT_EQ(g.GetElements(), elements);
    EXPECT_EQ(g, M({{5, 6}, {7, 8}}));
    // Empty shapes do not survive this conversion: 0x4 arrives as 0x0, unlike a copy between
    // integer matrices.
    g = IntMatrix(0, 4);
    EXPECT_EQ(Shape(g), "0x0");

    const FltArray column(I({{1, 2}, {3, 4}, {5, 6}}), 1);
    EXPECT_EQ(column, M({{2}, {4}, {6}}));
    EXPECT_EQ(Shape(column), "3x1");
}

TEST(IntMatrix, StructureOperations)
{
    const IntMatrix A = I({{1, 2, 3}, {4, 5, 6}});
    // Bounds are first row, last row, first column, last column, with both ends included. Ends
    // past the edge are clipped, so rows 0 to 5 of a two-row matrix mean rows 0 to 1.
    EXPECT_EQ(A.GetSubMatrix(0, 5, 1, 9), I({{2, 3}, {5, 6}}));
    EXPECT_EQ(A.GetSubMatrix(1, 1, 0, 0), I({{4}}));
    EXPECT_EQ(Shape(IntMatrix(0, 3).GetSubMatrix(0, 1, 0, 1)), "0x3");

    IntMatrix B = Filled(3, 3);
    const IntMatrix before = B;
    // With its corner at row 2, column 1 of a 3x3 matrix, only the 1 and 2 of A's first row fit.
    // The rest is dropped and B keeps its size.
    B.SetSubMatrix(2, 1, A);
    EXPECT_EQ(B(2, 1), 1);
    EXPECT_EQ(B(2, 2), 2);
    EXPECT_EQ(B.GetSubMatrix(0, 1, 0, 2), before.GetSubMatrix(0, 1, 0, 2));
    EXPECT_EQ(B(2, 0), before(2, 0));

    IntMatrix S = A;
    S.SwapRows(0, 1);
    EXPECT_EQ(S, I({{4, 5, 6}, {1, 2, 3}}));
    S.SwapColumns(0, 2);
    EXPECT_EQ(S, I({{6, 5, 4}, {3, 2, 1}}));
    // The source comes first and the destination second: row 1 overwrites row 0, and below, column
    // 2 overwrites column 1.
    S.CopyRow(1, 0);
    EXPECT_EQ(S, I({{3, 2, 1}, {3, 2, 1}}));
    S.CopyColumn(2, 1);
    EXPECT_EQ(S, I({{3, 1, 1}, {3, 1, 1}}));

    EXPECT_EQ(A.Transpose(), I({{1, 4}, {2, 5}, {3, 6}}));
    // Diag works both ways: a single row or column becomes a square matrix with those values on
    // its diagonal, while any other shape here yields its diagonal as a column. The 2x3 matrix
    // gives two values, the smaller of its counts.
    EXPECT_EQ(I({{1, 2, 3}}).Diag(), I({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}));
    EXPECT_EQ(Column({7, 8}).Diag(), I({{7, 0}, {0, 8}}));
    EXPECT_EQ(A.Diag(), Column({1, 5}));
    EXPECT_EQ(Shape(IntMatrix(0, 1).Diag()), "0x0");
}

TEST(IntMatrix, Arithmetic)
{
    const IntMatrix A = I({{1, -2}, {3, 4}});
    const IntMatrix B = I({{5, 6}, {-7, 8}});
    EXPECT_EQ(A + B, I({{6, 4}, {-4, 12}}));
    EXPECT_EQ(A - B, I({{-4, -8}, {10, -4}}));
    EXPECT_EQ(-A, I({{-1, 2}, {-3, -4}}));
    EXPECT_EQ(+A, A);
    EXPECT_EQ(A * 3, I({{3, -6}, {9, 12}}));
    EXPECT_EQ(3 * A, A * 3);
    // Division drops the fraction toward zero, so -7 / 2 is -3, whereas the conversion from
    // floating point rounds down.
    EXPECT_EQ(I({{7, -7, 6}}) / 2, I({{3, -3, 3}}));
    EXPECT_EQ(A * B, I({{19, -10}, {-13, 50}}));
    EXPECT_EQ(I({{1, 2, 3}}) * Column({4, 5, 6}), I({{32}}));
    EXPECT_EQ(A.Abs(), I({{1, 2}, {3, 4}}));
    EXPECT_EQ(A.Square(), I({{1, 4}, {9, 16}}));
    EXPECT_EQ(A.ElemMult(B), I({{5, -12}, {-21, 32}}));

    // Adding B and taking A away leaves B. Doubling and dividing by 4 then gives {{2, 3}, {-3,
    // 4}}, and the last step is a matrix product, not an elementwise one: its first element is 2 *
    // 1 + 3 * 3 = 11.
    IntMatrix C = A;
    C += B;
    C -= A;
    EXPECT_EQ(C, B);
    C *= 2;
    C /= 4;
    EXPECT_EQ(C, I({{2, 3}, {-3, 4}}));
    C *= A;
    EXPECT_EQ(C, I({{11, 8}, {9, 22}}));

    EXPECT_EQ(I({{1, 5}, {3, 2}}).ColumnMax(), I({{3, 5}}));
    EXPECT_EQ(I({{1, 5}, {3, 2}}).ColumnMin(), I({{1, 2}}));
    EXPECT_EQ(I({{1, 5}, {3, 2}}).ColumnSum(), I({{4, 7}}));
    // Without rows there is no maximum to report, so the result is 0x0 rather than a row of three.
    EXPECT_EQ(Shape(IntMatrix(0, 3).ColumnMax()), "0x0");
}

TEST(IntMatrix, OverflowWrapsAroundInsteadOfBeingUndefined)
{
    // Results are taken modulo 2^32. Since kMin has no positive counterpart, its negation, its
    // absolute value and its quotient by -1 all stay kMin.
    const IntMatrix big = I({{kMax, kMin}});
    EXPECT_EQ(big + I({{1, 0}}), I({{kMin, kMin}}));
    EXPECT_EQ(big - I({{0, 1}}), I({{kMax, kMax}}));
    EXPECT_EQ(-big, I({{kMin + 1, kMin}}));
    EXPECT_EQ(big.Abs(), I({{kMax, kMin}}));
    EXPECT_EQ(big / -1, I({{kMin + 1, kMin}}));
    // 65536 squared is 2^32, which wraps to 0. Likewise, doubling kMax gives 2^32 - 2, read as -2.
    EXPECT_EQ(I({{65536}}).Square(), I({{0}}));
    EXPECT_EQ(big * 2, I({{-2, 0}}));
    EXPECT_EQ(big.ColumnSum(), big);
    EXPECT_EQ(I({{kMax, kMax}}) * Column({1, 1}), I({{-2}}));
}

TEST(IntMatrix, RangeIncludesAnEndOnTheGrid)
{
    struct Case {
        int32_t start, step, end;
        std::vector<int32_t> values;
    };
    // These values fit a count of (end - start) / step + 1 with division toward zero. So 0, 2, -1
    // still yields its start, because -1 / 2 is 0, while 0, 1, -1 yields nothing. A zero step
    // gives an empty range. In the last case end - start is 2^32 - 1, which does not fit in 32
    // bits.
    const Case cases[] = {
        {1, 2, 6, {1, 3, 5}},
        {5, -2, 0, {5, 3, 1}},
        {0, 1, -1, {}},
        {0, 2, -1, {0}},
        {3, 0, 9, {}},
        {-2, 3, 4, {-2, 1, 4}},
        {kMax - 2, 1, kMax, {kMax - 2, kMax - 1, kMax}},
        {kMin, kMax, kMax, {kMin, -1, kMax - 1}},
    };
    for (const Case& c : cases) {
        const IntMatrix r = IntMatrix::Range(c.start, c.step, c.end);
        EXPECT_EQ(Shape(r), std::to_string(c.values.size()) + "x1") << c.start << " " << c.step << " " << c.end;
        // For an empty range the pointer may be null; adding 0 to it is valid and gives an empty
        // vector.
        EXPECT_EQ(std::vector<int32_t>(r.GetElements(), r.GetElements() + r.GetNumberOfElements()), c.values)
            << c.start << " " << c.step << " " << c.end;
    }
    // More elements than a matrix holds: no range rather than a wrapped count.
    EXPECT_EQ(Shape(IntMatrix::Range(kMin, 1, kMax)), "0x1");
}

TEST(IntMatrix, HeapSortSortsACopyInStorageOrder)
{
    const IntMatrix column = Column({3, -1, 2, -1});
    EXPECT_EQ(IntMatrix::HeapSort(column), Column({-1, -1, 2, 3}));
    EXPECT_EQ(column, Column({3, -1, 2, -1}));
    // Storage runs down the columns, so the input is held as 4, 3, 1, 2. Sorted to 1, 2, 3, 4, it
    // fills the first column with 1 and 2.
    const IntMatrix square = IntMatrix::HeapSort(I({{4, 1}, {3, 2}}));
    EXPECT_EQ(square, I({{1, 3}, {2, 4}}));
    EXPECT_EQ(IntMatrix::HeapSort(Column({7})), Column({7}));
    EXPECT_EQ(Shape(IntMatrix::HeapSort(IntMatrix(0, 2))), "0x2");

    // The fixed seed makes a failure repeatable with the same library. Only 50 different values
    // are possible, so the sizes 101 and 1000 must contain duplicates, and std::sort supplies the
    // expected order.
    std::srand(14);
    for (int n : {2, 3, 10, 101, 1000}) {
        IntMatrix m(n, 1);
        for (int i = 0; i < n; ++i)
            m[i] = std::rand() % 50 - 25;
        std::vector<int32_t> expected(m.GetElements(), m.GetElements() + n);
        std::sort(expected.begin(), expected.end());
        const IntMatrix sorted = IntMatrix::HeapSort(m);
        EXPECT_EQ(std::vector<int32_t>(sorted.GetElements(), sorted.GetElements() + n), expected) << n;
    }
}

TEST(IntArray, ColumnsAndSubArrays)
{
    EXPECT_EQ(Shape(IntArray(3)), "3x1");
    EXPECT_EQ(Shape(IntArray(0)), "0x1");
    const IntMatrix A = I({{1, 2}, {3, 4}, {5, 6}});
    const IntArray second(A, 1);
    EXPECT_EQ(second, Column({2, 4, 6}));
    // Taking a column from a floating-point matrix rounds down as well: -0.5 becomes -1 and 2.9
    // becomes 2.
    EXPECT_EQ(IntArray(M({{0.5, -0.5}, {1.5, 2.9}}), 1), Column({-1, 2}));
    EXPECT_EQ(second.GetSubArray(1, 7), Column({4, 6}));
    IntArray a(4);
    // Puts known values in all four places first, so the comparison below does not depend on what
    // a new array holds.
    a.SetSubArray(0, Column({0, 0, 0, 0}));
    // From position 2 there is room for 8 and 9 only; the 10 is dropped.
    EXPECT_EQ(a.SetSubArray(2, Column({8, 9, 10})), Column({0, 0, 8, 9}));
}

TEST(IntMatrixText, WriteSeparatesWithCommasAndTransposesLongRows)
{
    EXPECT_EQ(Text(I({{1, 2, 3}, {4, 5, 6}})), "[1,2,3;\n 4,5,6]");
    EXPECT_EQ(Text(IntMatrix()), "[]");
    EXPECT_EQ(Text(IntMatrix(0, 3)), "[]");
    EXPECT_EQ(Text(I({{-7}}), 3), "[ -7]");

    // 77 elements still fit on one line. With 78 the row is written as a column, giving 77 line
    // breaks, and the closing apostrophe marks it as transposed.
    const std::string row77 = Text(Filled(1, 77));
    EXPECT_EQ(std::count(row77.begin(), row77.end(), '\n'), 0);
    EXPECT_EQ(row77.back(), ']');
    const std::string row78 = Text(Filled(1, 78));
    EXPECT_EQ(std::count(row78.begin(), row78.end(), '\n'), 77);
    EXPECT_EQ(row78.substr(row78.size() - 2), "]'");
    // The field width counts toward the limit: 20 elements at width 3 are already written as a
    // column.
    const std::string wide = Text(Filled(1, 20), 3);
    EXPECT_EQ(std::count(wide.begin(), wide.end(), '\n'), 19);
    EXPECT_EQ(wide.substr(wide.size() - 2), "]'");

    std::ostringstream out;
    out << I({{1, 2}}) << '|';
    EXPECT_EQ(out.str(), "[1,2]|");
}

TEST(IntMatrixText, ReadAcceptsTheNotationAndRefusesMalformedText)
{
    // result is what ReadText returns, and good is the stream's state afterwards. good() also
    // requires that the end-of-file flag is clear, so looking for an optional apostrophe after the
    // last bracket must not leave that flag set.
    struct Case {
        const char* text;
        bool result;
        bool good;
        IntMatrix expected;
    };
    const Case cases[] = {
        {"[1,2;3,4]", true, true, I({{1, 2}, {3, 4}})},
        {"[1,2,3]'", true, true, Column({1, 2, 3})},
        {"[1,2;3,4]'", true, true, I({{1, 3}, {2, 4}})},
        {"[]", true, true, IntMatrix()},
        {" /* ids */ [ 1 , -2 // first\n ; 3,\t4 ]", true, true, I({{1, -2}, {3, 4}})},
        {"[1 2]", false, false, IntMatrix()},
        {"[1,2;3]", false, false, IntMatrix()},
        {"[1,2;3 4]", false, false, IntMatrix()},
        {"[1,2;3,4", false, false, IntMatrix()},
        {"[1,2.5]", false, false, IntMatrix()},
        {"[1,99999999999]", false, false, IntMatrix()},
        {"1,2]", false, false, IntMatrix()},
        {"[1,2;]", false, false, IntMatrix()},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        // Starts non-empty, so the malformed cases show that a failed read empties the matrix
        // instead of keeping old or partial contents.
        IntMatrix m = I({{9}});
        EXPECT_EQ(m.ReadText(in), c.result) << c.text;
        EXPECT_EQ(in.good(), c.good) << c.text;
        EXPECT_EQ(m, c.expected) << c.text;
    }

    // A stream that has already failed is different: nothing is read, and the matrix keeps its
    // contents.
    std::istringstream failed("[1]");
    failed.setstate(std::ios::failbit);
    IntMatrix kept = I({{5}});
    EXPECT_FALSE(kept.ReadText(failed));
    EXPECT_EQ(kept, I({{5}}));
}

TEST(IntMatrixText, WrittenMatricesReadBack)
{
    // The 1x78 matrix is written transposed and must come back as a row, and the last one checks
    // that both extreme values are read without overflow.
    for (const IntMatrix& m : {Filled(3, 4), Filled(1, 78), Filled(40, 1), I({{kMin, kMax}})}) {
        for (int width : {0, 4}) {
            // The added characters stand for text that follows in the same stream; reading must
            // leave the stream usable for it.
            std::istringstream in(Text(m, width) + " ;");
            IntMatrix back;
            in >> back;
            EXPECT_TRUE(in.good()) << Shape(m) << " width " << width;
            EXPECT_EQ(back, m) << Shape(m) << " width " << width;
        }
    }
    std::istringstream in("[1,2]");
    const IntMatrix fromStream(in);
    EXPECT_EQ(fromStream, I({{1, 2}}));
}

TEST(IntMatrixText, SizedFormRoundTrip)
{
    // The counts come first, then the elements row by row, which is not the storage order: that
    // would give 1, 3, 2, 4.
    EXPECT_EQ(Sized(I({{1, 2}, {3, 4}})), "[2 2 \n1\n2\n3\n4\n]");
    EXPECT_EQ(Sized(IntMatrix(0, 3)), "[0 3 \n]");
    // The largest count of empty rows, as a text may give it, writes at once.
    IntMatrix rowsOnly;
    std::istringstream rowsText("[2147483647 0]");
    ASSERT_TRUE(rowsOnly.ReadSized(rowsText));
    EXPECT_EQ(Sized(rowsOnly), "[2147483647 0 \n]");
    // Unlike the bracket notation, where 0x3 is written as "[]", this form keeps the counts of an
    // empty matrix.
    for (const IntMatrix& m : {Filled(3, 5), IntMatrix(), IntMatrix(0, 3), I({{kMin}})}) {
        std::istringstream in(Sized(m));
        IntMatrix back = I({{9}});
        EXPECT_TRUE(back.ReadSized(in)) << Shape(m);
        EXPECT_EQ(back, m) << Shape(m);
    }
}

TEST(IntMatrixText, SizedCountsAreCheckedBeforeAnythingIsAllocated)
{
    // Covers negative counts, products that overflow, too few or too many elements, a count that
    // is no number and a missing bracket. 65536 * 65536 is 2^32, which would pass as 0 in 32-bit
    // arithmetic.
    const char* const texts[] = {
        "[-1 2 \n]",
        "[2 -1 \n]",
        "[65536 65536 \n1]",
        "[2147483647 2 \n]",
        "[2000000000 1 \n1\n2\n]",  // a count far beyond what the text holds
        "[2 2 \n1\n2\n3\n]",
        "[2 2 \n1\n2\n3\n4\n5]",
        "[x 2 \n]",
        "2 2 \n1\n2\n3\n4\n]",
    };
    for (const char* text : texts) {
        std::istringstream in(text);
        IntMatrix m = I({{9}});
        EXPECT_FALSE(m.ReadSized(in)) << text;
        EXPECT_TRUE(in.fail()) << text;
        EXPECT_EQ(Shape(m), "0x0") << text;
    }
}

TEST(FixedBlocks, StopsAtItsCapacityWithoutMovingWhatItHolds)
{
    // The two arguments multiply to a capacity of 6. Keeping each returned pointer lets the last
    // loop prove that later calls moved nothing.
    FixedBlocks<int> blocks(3, 2);
    std::vector<int*> slots;
    for (int i = 0; i < 6; ++i) {
        int* slot = blocks.Next();
        ASSERT_NE(slot, nullptr) << i;
        *slot = i * 10;
        slots.push_back(slot);
    }
    // A full container answers with null and leaves the count at 6, so callers must test the
    // pointer before writing.
    EXPECT_EQ(blocks.Next(), nullptr);
    EXPECT_EQ(blocks.Count(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(&blocks[i], slots[i]);
        EXPECT_EQ(blocks[i], i * 10);
    }
}

TEST(IntMatrixSet, ConstructionCopyAndColumns)
{
    EXPECT_EQ(IntMatrixSet().GetNumberOfMatrices(), 0);
    const IntMatrixSet empties(2);
    EXPECT_EQ(Shape(empties[1]), "0x0");
    // The number of matrices comes first, then the rows and columns of each.
    IntMatrixSet set(2, 3, 2);
    EXPECT_EQ(Shape(set.GetMatrix(1)), "3x2");

    const IntMatrix M3 = I({{1, 4}, {2, 5}, {3, 6}});
    // Only column 0 needs values here, because SetColumn fills column 1 before the matrices are
    // compared.
    for (int i = 0; i < 2; ++i)
        for (int r = 0; r < 3; ++r)
            set[i](r, 0) = 0;
    // Column i of the source goes into the given column of matrix i, so the source needs a column
    // for each matrix: 1, 2, 3 go to the first and 4, 5, 6 to the second.
    EXPECT_TRUE(set.SetColumn(M3, 1));
    EXPECT_EQ(set[0], I({{0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(set[1], I({{0, 4}, {0, 5}, {0, 6}}));

    // A matrix or column that does not fit changes nothing.
    const IntMatrixSet before(set);
    // In turn: a target column past the end, too many rows, too few columns for two matrices, and
    // a negative column.
    EXPECT_FALSE(set.SetColumn(M3, 2));
    EXPECT_FALSE(set.SetColumn(I({{1, 2}, {3, 4}, {5, 6}, {7, 8}}), 0));
    EXPECT_FALSE(set.SetColumn(Column({1, 2, 3}), 0));
    EXPECT_FALSE(set.SetColumn(M3, -1));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(set[i], before[i]);
    // A source with fewer rows is accepted. It fills from the top, and the rows below keep their
    // values.
    EXPECT_TRUE(set.SetColumn(I({{7, 8}}), 0));
    EXPECT_EQ(set[1](0, 0), 8);
    EXPECT_EQ(set[1](1, 0), 0);

    // Assignment changes the count from 5 to 2 and gives each matrix its own array. Assigning the
    // set to itself must keep the arrays it has.
    IntMatrixSet assigned(5);
    assigned = before;
    ASSERT_EQ(assigned.GetNumberOfMatrices(), 2);
    EXPECT_EQ(assigned[1], before[1]);
    EXPECT_NE(assigned[1].GetElements(), before[1].GetElements());
    const int32_t* array = assigned[0].GetElements();
    IntMatrixSet& alias = assigned;
    assigned = alias;
    EXPECT_EQ(assigned[0].GetElements(), array);

    const IntArraySet columns(3, 4);
    EXPECT_EQ(columns.GetNumberOfMatrices(), 3);
    EXPECT_EQ(Shape(columns[2]), "4x1");
    // Without a length the arrays start as 0x0, not 0x1.
    EXPECT_EQ(Shape(IntArraySet(2)[0]), "0x0");
}

TEST(IntMatrixSet, TextRoundTripAndMalformedSets)
{
    IntMatrixSet set(2);
    set[0] = I({{1, 2}});
    set[1] = Column({3, 4});
    std::ostringstream out;
    out << set;
    EXPECT_EQ(out.str(), "[[1,2];\n [3;\n 4]]");
    EXPECT_EQ([] {
        std::ostringstream o;
        o << IntMatrixSet();
        return o.str();
    }(), "[]");

    std::istringstream in(out.str());
    const IntMatrixSet back(in);
    ASSERT_EQ(back.GetNumberOfMatrices(), 2);
    EXPECT_EQ(back[0], set[0]);
    EXPECT_EQ(back[1], set[1]);
    EXPECT_TRUE(in.good());

    // A missing separator, a bad inner matrix, a missing closing bracket, and a comma where a
    // semicolon belongs.
    const char* const malformed[] = {"[[1,2] [3]]", "[[1,2];[3 4]]", "[[1];[2]", "[[1],[2]]"};
    for (const char* text : malformed) {
        std::istringstream bad(text);
        // Starts with three matrices so that a failed read is seen to leave none, including those
        // read before the error.
        IntMatrixSet s(3);
        EXPECT_FALSE(s.ReadText(bad)) << text;
        EXPECT_TRUE(bad.fail()) << text;
        EXPECT_EQ(s.GetNumberOfMatrices(), 0) << text;
    }

    // An empty set is valid text: the read succeeds and removes the four matrices already there.
    std::istringstream empty("[]");
    IntMatrixSet none(4);
    EXPECT_TRUE(none.ReadText(empty));
    EXPECT_EQ(none.GetNumberOfMatrices(), 0);
}
