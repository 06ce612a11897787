/*
 * Checks the matrix class on small hand-worked cases, from sizes and storage ownership through
 * access, fills, element-wise functions, column statistics and diagonals to arithmetic and
 * comparison. Many operations exist in several forms (in place, into a receiver, as a returned
 * temporary), and table-driven tests run one input through each form. Matrix equality compares
 * stored bits and not the shape, so Shape is checked beside it where a wrong shape could slip
 * through. Elements are stored column by column, which is the order that Elements and the single
 * index show. The random tests use wide statistical limits or a fixed generator.
 */
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/FltMatrix.h"
#include "geometry/KPolarNormal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

// Empty means all three at once: no rows, no columns and no array. A 0x5 matrix that kept its five
// columns would fail.
bool IsEmpty(const FltMatrix& m)
{
    return m.GetNumberOfRows() == 0 && m.GetNumberOfColumns() == 0 && m.GetElements() == nullptr;
}

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN with the same bit pattern as equal.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}

// A size with either count zero collapses to 0x0, whether it comes from construction, Resize or a
// copy.
TEST(FltMatrixSize, ZeroProductsGiveTheEmptyMatrix)
{
    EXPECT_TRUE(IsEmpty(FltMatrix(0, 5)));
    EXPECT_TRUE(IsEmpty(FltMatrix(5, 0)));
    EXPECT_TRUE(IsEmpty(FltMatrix()));
    FltMatrix m(3, 3);
    m.Resize(4, 0);
    EXPECT_TRUE(IsEmpty(m));
    EXPECT_TRUE(IsEmpty(FltMatrix(m)));
}

TEST(FltMatrixSize, ResizeKeepsTheArrayOnlyForTheSameSize)
{
    FltMatrix m = M({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const double* array = m.GetElements();
    m.Resize(3, 3);
    // The same size must be a no-op: pointer and values both survive, so code holding the pointer
    // can go on using it.
    EXPECT_EQ(m.GetElements(), array);
    EXPECT_EQ(m, M({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    m.Resize(9, 1);
    EXPECT_EQ(Shape(m), "9x1");
    FltMatrix like;
    like.ResizeLike(m);
    EXPECT_EQ(Shape(like), "9x1");
}

TEST(FltMatrixSize, AssignmentAndSwap)
{
    FltMatrix a = M({{1, 2}});
    FltMatrix b = M({{3}, {4}, {5}});
    a.Swap(b);
    EXPECT_EQ(Elements(a), (std::vector<double> {3, 4, 5}));
    EXPECT_EQ(Shape(b), "1x2");
    FltMatrix& alias = a;
    // Self-assignment through a reference must leave the matrix intact; an assignment that
    // released its own array before copying would lose it.
    a = alias;
    EXPECT_EQ(Shape(a), "3x1");
    a = b;
    EXPECT_EQ(Shape(a), "1x2");
    EXPECT_EQ(Elements(a), (std::vector<double> {1, 2}));
    // Assignment copies the elements into separate storage, so later changes to b do not reach a.
    EXPECT_NE(a.GetElements(), b.GetElements());
}

TEST(FltMatrixSize, ReturnedTemporaryHandsItsArrayOver)
{
    const FltMatrix A = M({{1, 2}, {3, 4}});
    ReturnFltMatrix first = Transpose(A);
    const double* array = first.GetElements();
    // Move construction passes the array on without copying and leaves the source empty, so one
    // object owns it at a time. The same pointer is followed through second into taken.
    ReturnFltMatrix second(std::move(first));
    EXPECT_TRUE(IsEmpty(first));
    EXPECT_EQ(second.GetElements(), array);

    FltMatrix taken(std::move(second));
    EXPECT_TRUE(IsEmpty(second));
    EXPECT_EQ(taken.GetElements(), array);
    EXPECT_EQ(taken, M({{1, 3}, {2, 4}}));

    // Assignment exchanges: the temporary holds the receiver's old array until it dies.
    FltMatrix receiver(5, 1);
    const double* old = receiver.GetElements();
    ReturnFltMatrix t = A * 2.0;
    const double* made = t.GetElements();
    receiver = std::move(t);
    EXPECT_EQ(receiver.GetElements(), made);
    EXPECT_EQ(t.GetElements(), old);
    EXPECT_EQ(Shape(t), "5x1");

    // Any other use reads the temporary as a matrix: a named one is copied, not taken.
    ReturnFltMatrix named = Copy(A);
    FltMatrix copied(named);
    EXPECT_EQ(copied, A);
    EXPECT_NE(named.GetElements(), nullptr);
}

TEST(FltMatrixAccess, SubMatrixClipsTheUpperLimits)
{
    const FltMatrix m = M({{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}});
    struct Case {
        int r0, r1, c0, c1;
        FltMatrix expected;
    };
    // The limits are first row, last row, first column, last column, all inclusive. In {2, 5, 3,
    // 3} the last row 5 is cut to 2, which leaves the single element 23.
    const Case cases[] = {
        {0, 99, 0, 99, m},
        {1, 1, 2, 3, M({{12, 13}})},
        {1, 2, 0, 0, M({{10}, {20}})},
        {2, 5, 3, 3, M({{23}})},
    };
    for (const Case& c : cases) {
        const FltMatrix sub(m.GetSubMatrix(c.r0, c.r1, c.c0, c.c1));
        // The shape needs its own check: == would accept a 2x1 result where 1x2 with the same
        // stored values is expected.
        EXPECT_EQ(Shape(sub), Shape(c.expected)) << c.r0 << c.r1 << c.c0 << c.c1;
        EXPECT_EQ(sub, c.expected) << c.r0 << c.r1 << c.c0 << c.c1;
    }
    EXPECT_TRUE(IsEmpty(FltMatrix(FltMatrix().GetSubMatrix(0, 3, 0, 3))));
}

TEST(FltMatrixAccess, SetSubMatrixDropsWhatFallsOutside)
{
    FltMatrix m = Zeros(3, 3);
    // The 3x3 block starts at the last element, so its 7 lands and the other eight values fall
    // outside; m keeps its size.
    m.SetSubMatrix(2, 2, M({{7, 8, 9}, {1, 1, 1}, {1, 1, 1}}));
    EXPECT_EQ(m, M({{0, 0, 0}, {0, 0, 0}, {0, 0, 7}}));
    m.SetSubMatrix(0, 1, M({{5, 6}}));
    EXPECT_EQ(m, M({{0, 5, 6}, {0, 0, 0}, {0, 0, 7}}));
}

TEST(FltMatrixAccess, RowAndColumnOperations)
{
    FltMatrix m = M({{1, 2, 0}, {4, 5, 6}});
    // The arguments are source, then target: row 0 overwrites row 1, and below column 1 overwrites
    // column 0.
    m.CopyRow(0, 1);
    EXPECT_EQ(m, M({{1, 2, 0}, {1, 2, 0}}));
    m.CopyColumn(1, 0);
    EXPECT_EQ(m, M({{2, 2, 0}, {2, 2, 0}}));
    m(1, 0) = 9;
    m.SwapRows(0, 1);
    EXPECT_EQ(m, M({{9, 2, 0}, {2, 2, 0}}));
    m.SwapColumns(0, 2);
    EXPECT_EQ(m, M({{0, 2, 9}, {0, 2, 2}}));
    m.NegateRow(0);
    EXPECT_TRUE(std::signbit(m(0, 0)));  // 0.0 becomes -0.0
    EXPECT_EQ(m(0, 2), -9);
    m.NegateColumn(1);
    // Listed column by column. The vector comparison treats -0.0 and 0.0 as equal, which is why
    // the sign of the zero has its own check above.
    EXPECT_EQ(Elements(m), (std::vector<double> {-0.0, 0, 2, -2, -9, 2}));
}

TEST(FltMatrixFill, MemberAndReturnedForms)
{
    FltMatrix m;
    m.Zeros(2, 3);
    EXPECT_EQ(m, M({{0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(FltMatrix(Zeros(2, 3)), m);
    m.Ones(2, 2);
    EXPECT_EQ(m, M({{1, 1}, {1, 1}}));
    EXPECT_EQ(FltMatrix(Ones(2, 2)), m);
    // Eye also works for shapes that are not square: ones go where row and column index agree, up
    // to the smaller count.
    m.Eye(2, 3);
    EXPECT_EQ(m, M({{1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(FltMatrix(Eye(3, 2)), M({{1, 0}, {0, 1}, {0, 0}}));
    // SetAll and SetZero keep the present 2x3 shape, unlike the member fills above, which take a
    // size.
    m.SetAll(2.5);
    EXPECT_EQ(m, M({{2.5, 2.5, 2.5}, {2.5, 2.5, 2.5}}));
    m.SetZero();
    EXPECT_EQ(m, Zeros(2, 3));

    m.Randn(50, 40);
    const FltMatrix r(Randn(3, 3));
    EXPECT_EQ(Shape(r), "3x3");
    for (int i = 0; i < m.GetNumberOfElements(); ++i)
        ASSERT_TRUE(std::isfinite(m[i]));
}

TEST(FltMatrixFill, RandomNormalIsStandardNormal)
{
    const int n = 40000;
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = RandomNormal();
        sum += x;
        squares += x * x;
    }
    const double mean = sum / n;
    // With 40000 samples the standard error of the mean is 1 / 200 = 0.005, so 0.03 leaves six of
    // them and a chance failure is very unlikely.
    EXPECT_NEAR(mean, 0.0, 0.03);
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 1.0, 0.03);
}

TEST(FltMatrixFill, PolarMethodEndsForAFifteenBitGenerator)
{
    // A generator of 15 bits (RAND_MAX of 32767) used to leave the polar loop spinning for
    // ever; scaled by its own maximum it fills the square like any other.
    uint32_t state = 12345;
    // The unsigned arithmetic wraps modulo 2^32 by definition. The shift and mask keep bits 16 to
    // 30, giving 0 to 32767, which matches the maximum passed to KPolarNormal.
    auto draw = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7fff);
    };
    double sum = 0.0;
    double squares = 0.0;
    const int pairs = 20000;
    for (int i = 0; i < pairs; ++i) {
        double second;
        // One call yields two values, the second through the pointer, and both enter the sums;
        // hence the division by 2 * pairs.
        const double first = KPolarNormal(draw, 32767.0, &second);
        sum += first + second;
        squares += first * first + second * second;
    }
    EXPECT_NEAR(sum / (2 * pairs), 0.0, 0.03);
    // The mean square stands in for the variance because the mean is near zero. Its standard error
    // is sqrt(2 / 40000), about 0.007, and the fixed starting state makes the draws the same on
    // each run.
    EXPECT_NEAR(squares / (2 * pairs), 1.0, 0.03);
}

TEST(FltMatrixElementwise, FunctionsOfOneMatrixInEveryForm)
{
    // Holds the three forms of one function with an input and the result expected from each of
    // them.
    struct Case {
        const char* name;
        std::function<void(FltMatrix&)> inPlace;
        std::function<void(FltMatrix&, const FltMatrix&)> into;
        std::function<ReturnFltMatrix(const FltMatrix&)> returned;
        double in;
        double out;
    };
    // Round takes halves upwards: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
    // Abs and Negate are tried on zeros because the sign bit must change as well: an Abs that
    // tests x < 0 would leave -0.0 alone, and 0 - x would turn 0.0 into 0.0.
    const Case cases[] = {
        {"Round 2.5", [](FltMatrix& m) { m.Round(); }, [](FltMatrix& m, const FltMatrix& a) { m.Round(a); },
         [](const FltMatrix& a) { return Round(a); }, 2.5, 3},
        {"Round -2.5", [](FltMatrix& m) { m.Round(); }, [](FltMatrix& m, const FltMatrix& a) { m.Round(a); },
         [](const FltMatrix& a) { return Round(a); }, -2.5, -2},
        {"Round -2.6", [](FltMatrix& m) { m.Round(); }, [](FltMatrix& m, const FltMatrix& a) { m.Round(a); },
         [](const FltMatrix& a) { return Round(a); }, -2.6, -3},
        {"Floor", [](FltMatrix& m) { m.Floor(); }, [](FltMatrix& m, const FltMatrix& a) { m.Floor(a); },
         [](const FltMatrix& a) { return Floor(a); }, -1.5, -2},
        {"Ceil", [](FltMatrix& m) { m.Ceil(); }, [](FltMatrix& m, const FltMatrix& a) { m.Ceil(a); },
         [](const FltMatrix& a) { return Ceil(a); }, -1.5, -1},
        {"Abs", [](FltMatrix& m) { m.Abs(); }, [](FltMatrix& m, const FltMatrix& a) { m.Abs(a); },
         [](const FltMatrix& a) { return Abs(a); }, -0.0, 0.0},
        {"Negate", [](FltMatrix& m) { m.Negate(); }, [](FltMatrix& m, const FltMatrix& a) { m.Negate(a); },
         [](const FltMatrix& a) { return -a; }, 0.0, -0.0},
        {"Square", [](FltMatrix& m) { m.Square(); }, [](FltMatrix& m, const FltMatrix& a) { m.Square(a); },
         [](const FltMatrix& a) { return Square(a); }, -3, 9},
        {"Sqrt", [](FltMatrix& m) { m.Sqrt(); }, [](FltMatrix& m, const FltMatrix& a) { m.Sqrt(a); },
         [](const FltMatrix& a) { return Sqrt(a); }, 2.25, 1.5},
    };
    for (const Case& c : cases) {
        const FltMatrix A = M({{c.in, 1}, {4, c.in}});
        FltMatrix inPlace = A;
        c.inPlace(inPlace);
        // Starts at the wrong size on purpose, so the receiving form must resize to 2x2 as well as
        // compute.
        FltMatrix into(7, 7);
        c.into(into, A);
        const FltMatrix returned(c.returned(A));
        // The list type is spelled out because the pointers differ in constness, and a plain
        // braced list would not deduce a common type.
        for (const FltMatrix* m : std::initializer_list<const FltMatrix*> {&inPlace, &into, &returned}) {
            ASSERT_EQ(Shape(*m), "2x2") << c.name;
            EXPECT_TRUE(SameBits((*m)(0, 0), c.out)) << c.name << " gives " << (*m)(0, 0);
            EXPECT_TRUE(SameBits((*m)(1, 1), c.out)) << c.name;
        }
    }
}

TEST(FltMatrixElementwise, FunctionsOfTwoMatricesAndTheirTies)
{
    // Ties show in the sign of zero: max and min take A's element, abs-max takes B's.
    const FltMatrix A = M({{0.0, -2, 5}});
    const FltMatrix B = M({{-0.0, 2, 4}});
    FltMatrix r;
    r.ElemMax(A, B);
    EXPECT_EQ(Elements(r), (std::vector<double> {0, 2, 5}));
    // The vector comparison cannot tell the zeros apart, so the sign bit decides whose element was
    // taken: positive means A, negative means B.
    EXPECT_FALSE(std::signbit(r[0]));
    r.ElemMin(A, B);
    EXPECT_EQ(Elements(r), (std::vector<double> {0, -2, 4}));
    EXPECT_FALSE(std::signbit(r[0]));
    r.ElemAbsMax(A, B);
    EXPECT_EQ(Elements(r), (std::vector<double> {0, 2, 5}));
    EXPECT_TRUE(std::signbit(r[0]));

    const FltMatrix C = M({{1, 2}, {3, 4}});
    const FltMatrix D = M({{2, 4}, {6, 8}});
    EXPECT_EQ(FltMatrix(ElemMult(C, D)), M({{2, 8}, {18, 32}}));
    EXPECT_EQ(FltMatrix(ElemDiv(D, C)), M({{2, 2}, {2, 2}}));
    FltMatrix e = C;
    e.ElemMult(D);
    EXPECT_EQ(e, M({{2, 8}, {18, 32}}));
    e.ElemDiv(D);
    // Small integers multiply and divide exactly, so dividing by D restores C bit for bit.
    EXPECT_EQ(e, C);
    e.ElemMult(C, e);  // the receiver as second operand
    EXPECT_EQ(e, M({{1, 4}, {9, 16}}));
}

TEST(FltMatrixStatistics, ColumnStatisticsInEveryForm)
{
    const FltMatrix A = M({{2, 1, 0}, {-3, 3, 0}, {3, 2, 0}});
    struct Case {
        const char* name;
        std::function<void(FltMatrix&)> inPlace;
        std::function<void(FltMatrix&, const FltMatrix&)> into;
        std::function<ReturnFltMatrix(const FltMatrix&)> returned;
        std::vector<double> expected;
    };
    // The first column 2, -3, 3 covers signs and ties: its abs max is -3, the first of the two
    // largest magnitudes with its sign kept. Deviation and rms divide by the row count: the second
    // column 1, 3, 2 has mean 2 and squared deviations summing to 2, hence sqrt(2 / 3), while its
    // squares sum to 14, hence sqrt(14 / 3).
    const Case cases[] = {
        {"sum", [](FltMatrix& m) { m.ColumnSum(); }, [](FltMatrix& m, const FltMatrix& a) { m.ColumnSum(a); },
         [](const FltMatrix& a) { return ColumnSum(a); }, {2, 6, 0}},
        {"max", [](FltMatrix& m) { m.ColumnMax(); }, [](FltMatrix& m, const FltMatrix& a) { m.ColumnMax(a); },
         [](const FltMatrix& a) { return ColumnMax(a); }, {3, 3, 0}},
        {"min", [](FltMatrix& m) { m.ColumnMin(); }, [](FltMatrix& m, const FltMatrix& a) { m.ColumnMin(a); },
         [](const FltMatrix& a) { return ColumnMin(a); }, {-3, 1, 0}},
        {"abs max, first of equal magnitudes", [](FltMatrix& m) { m.ColumnAbsMax(); },
         [](FltMatrix& m, const FltMatrix& a) { m.ColumnAbsMax(a); },
         [](const FltMatrix& a) { return ColumnAbsMax(a); }, {-3, 3, 0}},
        {"mean", [](FltMatrix& m) { m.ColumnMean(); }, [](FltMatrix& m, const FltMatrix& a) { m.ColumnMean(a); },
         [](const FltMatrix& a) { return ColumnMean(a); }, {2.0 / 3, 2, 0}},
        {"population deviation", [](FltMatrix& m) { m.ColumnStdDev(); },
         [](FltMatrix& m, const FltMatrix& a) { m.ColumnStdDev(a); },
         [](const FltMatrix& a) { return ColumnStdDev(a); },
         {std::sqrt(((2 - 2.0 / 3) * (2 - 2.0 / 3) + (-3 - 2.0 / 3) * (-3 - 2.0 / 3) + (3 - 2.0 / 3) * (3 - 2.0 / 3)) / 3),
          std::sqrt(2.0 / 3), 0}},
        {"rms", [](FltMatrix& m) { m.ColumnRms(); }, [](FltMatrix& m, const FltMatrix& a) { m.ColumnRms(a); },
         [](const FltMatrix& a) { return ColumnRms(a); }, {std::sqrt(22.0 / 3), std::sqrt(14.0 / 3), 0}},
    };
    for (const Case& c : cases) {
        FltMatrix inPlace = A;
        c.inPlace(inPlace);
        // The 3x3 receiver has to shrink to a single row.
        FltMatrix into(3, 3);
        c.into(into, A);
        FltMatrix self = A;
        // Receiver and operand are the same matrix, so an implementation that resized to 1x3
        // before reading would destroy its input.
        c.into(self, self);
        const FltMatrix returned(c.returned(A));
        for (const FltMatrix* m : std::initializer_list<const FltMatrix*> {&inPlace, &into, &self, &returned}) {
            ASSERT_EQ(Shape(*m), "1x3") << c.name;
            for (int j = 0; j < 3; ++j)
                EXPECT_DOUBLE_EQ((*m)(0, j), c.expected[j]) << c.name << " column " << j;
        }
        EXPECT_TRUE(IsEmpty(FltMatrix(c.returned(FltMatrix())))) << c.name;
    }
    FltMatrix column = M({{1}, {3}});
    column.ColumnStdDev();
    // The mean is 2 and both deviations are 1, so dividing by n gives exactly 1; dividing by n - 1
    // would give sqrt(2).
    EXPECT_EQ(column, M({{1}}));
}

TEST(FltMatrixDiagonal, DiagInEveryFormAndTrace)
{
    struct Case {
        FltMatrix A;
        FltMatrix expected;
    };
    // A row or column is spread over the diagonal of a square matrix, while any other matrix
    // yields its diagonal as a column: the 2x3 case gives 1 and 5. The 1x1 and empty cases come
    // back unchanged.
    const Case cases[] = {
        {M({{1, 2, 3}}), M({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}})},
        {M({{1}, {2}}), M({{1, 0}, {0, 2}})},
        {M({{1, 2, 3}, {4, 5, 6}}), M({{1}, {5}})},
        {M({{7}}), M({{7}})},
        {FltMatrix(), FltMatrix()},
    };
    for (const Case& c : cases) {
        FltMatrix into(2, 2);
        into.Diag(c.A);
        FltMatrix inPlace = c.A;
        inPlace.Diag();
        const FltMatrix returned(Diag(c.A));
        for (const FltMatrix* m : std::initializer_list<const FltMatrix*> {&into, &inPlace, &returned}) {
            EXPECT_EQ(Shape(*m), Shape(c.expected)) << Shape(c.A);
            EXPECT_EQ(*m, c.expected) << Shape(c.A);
        }
    }
    // The trace stops at the smaller count: 1 + 4 for 3x2 and 1 + 5 for 2x3.
    EXPECT_EQ(M({{1, 2}, {3, 4}, {5, 6}}).Trace(), 5);
    EXPECT_EQ(M({{1, 2, 3}, {4, 5, 6}}).Trace(), 6);
    EXPECT_EQ(FltMatrix().Trace(), 0);
}

TEST(FltMatrixDiagonal, TransposeOfVectorsOnlyExchangesTheCounts)
{
    FltMatrix row = M({{1, 2, 3, 4}});
    const double* array = row.GetElements();
    row.Transpose();
    EXPECT_EQ(Shape(row), "4x1");
    // A row and a column with the same elements have identical storage, so the array stays in
    // place. The 2x3 matrix below needs its elements rearranged as well.
    EXPECT_EQ(row.GetElements(), array);
    EXPECT_EQ(Elements(row), (std::vector<double> {1, 2, 3, 4}));

    FltMatrix m = M({{1, 2, 3}, {4, 5, 6}});
    m.Transpose();
    EXPECT_EQ(Shape(m), "3x2");
    EXPECT_EQ(m, M({{1, 4}, {2, 5}, {3, 6}}));
    FltMatrix t;
    t.Transpose(m);
    EXPECT_EQ(t, M({{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(FltMatrix(Transpose(t)), m);
}

TEST(FltMatrixArithmetic, ScalarsSumsAndProducts)
{
    const FltMatrix A = M({{1, 2}, {3, 4}});
    const FltMatrix B = M({{5, 6}, {7, 8}});
    EXPECT_EQ(FltMatrix(A + B), M({{6, 8}, {10, 12}}));
    EXPECT_EQ(FltMatrix(B - A), M({{4, 4}, {4, 4}}));
    EXPECT_EQ(FltMatrix(A * B), M({{19, 22}, {43, 50}}));
    EXPECT_EQ(FltMatrix(A * 2.0), M({{2, 4}, {6, 8}}));
    EXPECT_EQ(FltMatrix(2.0 * A), M({{2, 4}, {6, 8}}));
    EXPECT_EQ(FltMatrix(Copy(A)), A);

    FltMatrix m = A;
    m += B;
    m -= A;
    EXPECT_EQ(m, B);
    // Halving and dividing by one half are exact in binary, so B returns bit for bit, as the
    // bitwise comparison requires.
    m *= 0.5;
    m /= 0.5;
    EXPECT_EQ(m, B);
    m.Scale(3.0, A);
    EXPECT_EQ(m, M({{3, 6}, {9, 12}}));
    // The receiver is the first operand here and the second in Sub, which computes B - m: 5 - 4 =
    // 1 and 8 - 16 = -8.
    m.Add(m, A);
    EXPECT_EQ(m, M({{4, 8}, {12, 16}}));
    m.Sub(B, m);
    EXPECT_EQ(m, M({{1, -2}, {-5, -8}}));

    // Products of other shapes, and receivers that are operands.
    EXPECT_EQ(FltMatrix(M({{1, 2, 3}}) * M({{1}, {1}, {1}})), M({{6}}));
    EXPECT_EQ(FltMatrix(M({{1}, {2}}) * M({{3, 4}})), M({{3, 4}, {6, 8}}));
    m = A;
    // Multiplies from the right, m = m * B: the first element is 1 * 5 + 2 * 7 = 19, where B * A
    // would give 23.
    m *= B;
    EXPECT_EQ(m, M({{19, 22}, {43, 50}}));
    m = B;
    // Each result element needs a whole column of m, so writing the product straight into m would
    // spoil later elements.
    m.Mult(A, m);
    EXPECT_EQ(m, M({{19, 22}, {43, 50}}));
    m = A;
    m.Mult(B);
    EXPECT_EQ(m, M({{19, 22}, {43, 50}}));
    EXPECT_TRUE(IsEmpty(FltMatrix(FltMatrix() * FltMatrix())));
}

TEST(FltMatrixArithmetic, DivisionOperatorMultipliesByTheReciprocal)
{
    FltMatrix A(1, 20);
    for (int i = 0; i < 20; ++i)
        A[i] = i + 1;
    const FltMatrix divided(A / 3.0);
    FltMatrix inPlace = A;
    inPlace /= 3.0;
    int differ = 0;
    for (int i = 0; i < 20; ++i) {
        // The operator rounds twice, once for 1 / 3 and once for the product, while /= divides
        // directly and rounds once. Exchanging one for the other changes result bits.
        EXPECT_TRUE(SameBits(divided[i], A[i] * (1.0 / 3.0)));
        EXPECT_TRUE(SameBits(inPlace[i], A[i] / 3.0));
        differ += divided[i] != inPlace[i];
    }
    // At least one element must differ; otherwise the inputs would not show that the two forms are
    // distinct.
    EXPECT_GT(differ, 0);
}

TEST(FltMatrixCompare, BitwiseAndToleranceComparison)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        FltMatrix a;
        FltMatrix b;
        bool equal;
    };
    // Equality goes by bits: zeros of opposite sign differ, and a NaN equals its own copy. The 2x3
    // and 3x2 matrices both store 1 to 6 in order, so they count as equal.
    const Case cases[] = {
        {M({{0.0}}), M({{-0.0}}), false},
        {M({{nan}}), M({{nan}}), true},
        {FltMatrix(), FltMatrix(), true},
        {M({{1, 3, 5}, {2, 4, 6}}), M({{1, 4}, {2, 5}, {3, 6}}), true},  // same storage, shape not compared
        {M({{1, 2}}), M({{1, 2, 3}}), false},
        {M({{1}}), FltMatrix(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << Text(c.a) << " == " << Text(c.b);
        EXPECT_EQ(c.a != c.b, !c.equal) << Text(c.a) << " != " << Text(c.b);
    }

    const FltMatrix A = M({{1, 2, 3}, {4, 5, 6}});
    // The difference must be strictly below the tolerance, so even A against itself fails at 0.
    // Empty matrices pass at 0 because no element can fail.
    EXPECT_FALSE(A.IsEqual(A, 0.0));
    EXPECT_TRUE(A.IsEqual(A, 1e-12));
    EXPECT_TRUE(FltMatrix().IsEqual(FltMatrix(), 0.0));
    // Unlike ==, IsEqual compares the shape too, and no tolerance makes up for a different one.
    EXPECT_FALSE(A.IsEqual(M({{1, 4}, {2, 5}, {3, 6}}), 1e9));
    EXPECT_FALSE(A.IsEqual(M({{1, 2, 3}, {4, 5, 6.5}}), 0.5));
    EXPECT_TRUE(A.IsEqual(M({{1, 2, 3}, {4, 5, 6.5}}), 0.5000001));
}

TEST(FltMatrixHelpers, Pythag)
{
    struct Case {
        double a, b, expected;
    };
    // The squares of 1e200 overflow to infinity and that of 1e-200 underflows to zero, so a plain
    // sqrt(a * a + b * b) would fail these cases. The pair 0, 0 must give 0 and not the NaN of a
    // division by a zero scale.
    const Case cases[] = {
        {3, 4, 5}, {-4, 3, 5}, {0, 0, 0}, {0, -2, 2}, {1e200, 1e200, 1e200 * std::sqrt(2.0)}, {1e-200, 0, 1e-200},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Pythag(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

TEST(FltMatrixArithmetic, ProductSumsEachElementsTermsInIncreasingOrder)
{
    // The blocked product must give the same bits as the plain ordered sum, for every
    // remainder of rows and columns around the blocks, with the operands copied or not and the
    // range of k taken in one piece or several.
    const auto check = [](int m, int inner, int n) {
        // Random operands make most products inexact, so a changed order of addition shows in the
        // last bits; small integers would hide it.
        FltMatrix A;
        FltMatrix B;
        A.Randn(m, inner);
        B.Randn(inner, n);
        const FltMatrix C(A * B);
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < n; ++j) {
                double sum = 0.0;
                for (int k = 0; k < inner; ++k)
                    sum += A(i, k) * B(k, j);
                // A failed ASSERT leaves just this lambda, so the remaining shapes are still
                // tried. The message names the shape because the caller's loops do not report it.
                ASSERT_TRUE(SameBits(C(i, j), sum)) << m << "x" << inner << "x" << n << " at " << i << ", " << j;
            }
        }
    };
    // Runs 96 shapes. If the block sizes of the product change, these lists must still cover each
    // remainder of rows and columns, and the inner sizes both a short and a split range of k.
    for (int m : {1, 3, 4, 5, 6, 9, 11, 13})
        for (int n : {1, 2, 3, 5, 7, 9})
            for (int inner : {13, 600})
                check(m, inner, n);
}
