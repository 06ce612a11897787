/*
 * Checks one-dimensional arrays, and sets of them, against values worked out by hand:
 * construction, ranges, sorting, extremes, statistics, sub-arrays and the hand-over of storage
 * from returned temporaries. An array may still carry a matrix shape such as 3x3 or 1x3, so shape
 * and elements are often checked separately. Results of calls such as Range and Sort are mostly
 * wrapped in an FltArray before they are inspected. The tests share no state and can run in any
 * order.
 */
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/FltArray.h"
#include "geometry/FltArraySet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

// Builds a column with one row per value; an empty list gives the 0x0 array, since FltArray(0) has
// that shape.
FltArray A(std::initializer_list<double> values)
{
    FltArray a(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values)
        a[i++] = x;
    return a;
}

}

TEST(FltArray, ConstructionKeepsTheSourceShape)
{
    EXPECT_EQ(Shape(FltArray(4)), "4x1");
    EXPECT_EQ(Shape(FltArray(0)), "0x0");
    const FltMatrix m = M({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const FltArray square(m);
    EXPECT_EQ(Shape(square), "3x3");
    EXPECT_EQ(square.Sum(), 45);
    // The second argument is a zero-based column index: 1 picks 2, 5, 8.
    EXPECT_EQ(FltArray(m, 1), M({{2}, {5}, {8}}));
    FltArray assigned(2);
    // Assignment takes over the source's shape, so the 2x1 receiver becomes 3x3, while Resize with
    // a single count goes back to a column.
    assigned = m;
    EXPECT_EQ(Shape(assigned), "3x3");
    assigned.Resize(5);
    EXPECT_EQ(Shape(assigned), "5x1");
}

TEST(FltArray, RangeCountsFromTheFlooredQuotient)
{
    struct Case {
        double start, step, end;
        std::vector<double> expected;
    };
    const double nan = std::nan("");
    // The count is floor((end - start) / step) + 1: for {1, 0.5, 2.2} the quotient 2.4 gives three
    // elements. The end -0.5 shows why it must be floor: -0.5 goes down to -1 and gives no
    // elements, where truncation to 0 would give one. A zero or NaN step gives the empty array
    // too.
    const Case cases[] = {
        {0, 1, 4, {0, 1, 2, 3, 4}},
        {4, -1, 0, {4, 3, 2, 1, 0}},
        {0, 0.1, 0.3, {0, 0.1, 0.2}},  // 0.3 / 0.1 is just below 3
        {1, 0.5, 2.2, {1, 1.5, 2}},
        {0, 0, 4, {}},
        {0, 1, -0.5, {}},
        {0, 1, -5, {}},
        {0, nan, 4, {}},
        {0, 1e-300, 1, {}},  // a count beyond any int
        {3, 1, 3, {3}},
    };
    for (const Case& c : cases) {
        const FltArray r(FltArray::Range(c.start, c.step, c.end));
        EXPECT_EQ(Elements(r), c.expected) << c.start << " " << c.step << " " << c.end;
        if (!c.expected.empty())
            EXPECT_EQ(r.GetNumberOfColumns(), 1);
        else
            EXPECT_EQ(Shape(r), "0x0");
    }
    // Each element from its index, not by repeated addition.
    const FltArray fine(FltArray::Range(0, 0.1, 10));
    // Exact comparison is intended: 77 additions of 0.1 would gather rounding errors that a single
    // product does not have.
    EXPECT_EQ(fine[77], 77 * 0.1);
}

TEST(FltArray, SortCopiesAndKeepsTheShape)
{
    const FltMatrix m = M({{4, 2}, {3, 1}});
    const FltArray sorted(FltArray::Sort(m));
    EXPECT_EQ(Shape(sorted), "2x2");
    EXPECT_EQ(Elements(sorted), (std::vector<double> {1, 2, 3, 4}));
    EXPECT_EQ(m, M({{4, 2}, {3, 1}}));
    EXPECT_EQ(FltArray(FltArray::Sort(M({{5}}))), M({{5}}));
    EXPECT_EQ(Shape(FltArray(FltArray::Sort(FltMatrix()))), "0x0");

    // 257 is prime and does not divide 7919, so the remainders are 0 to 256 in scrambled order,
    // each once.
    FltArray many(257);
    for (int i = 0; i < 257; ++i)
        many[i] = (i * 7919) % 257 - 100.5;
    const FltArray ordered(FltArray::Sort(many));
    for (int i = 1; i < 257; ++i)
        ASSERT_LE(ordered[i - 1], ordered[i]);
    // The elements are small multiples of one half, so both sums are exact whatever the order of
    // addition, and a lost or doubled value would normally show.
    EXPECT_EQ(ordered.Sum(), many.Sum());
}

TEST(FltArray, ExtremesTakeTheFirstOfEquals)
{
    struct Case {
        FltArray a;
        double max, min, maxAbs;
        int maxAt, minAt, maxAbsAt;
    };
    // MaxAbs returns the element with its sign: in {2, -7, 7} the magnitudes tie and the first
    // one, -7 at index 1, wins.
    const Case cases[] = {
        {A({1, 5, 5, 2}), 5, 1, 5, 1, 0, 1},
        {A({3, 1, 1}), 3, 1, 3, 0, 1, 0},
        {A({2, -7, 7}), 7, -7, -7, 2, 1, 1},
    };
    for (const Case& c : cases) {
        // Starts at a value that is neither an index nor the -1 reported for an empty array, so a
        // call that fails to set it is noticed.
        int at = -2;
        EXPECT_EQ(c.a.Max(at), c.max);
        EXPECT_EQ(at, c.maxAt);
        EXPECT_EQ(c.a.Min(at), c.min);
        EXPECT_EQ(at, c.minAt);
        EXPECT_EQ(c.a.MaxAbs(at), c.maxAbs);
        EXPECT_EQ(at, c.maxAbsAt);
        EXPECT_EQ(c.a.Max(), c.max);
        EXPECT_EQ(c.a.Min(), c.min);
        EXPECT_EQ(c.a.MaxAbs(), c.maxAbs);
    }
    FltArray a = A({2, -7, 7});
    double* element = nullptr;
    a.MaxAbsElement(&element);
    EXPECT_EQ(element, &a[1]);
    a.MaxElement(&element);
    EXPECT_EQ(element, &a[2]);
    // The pointer leads into the array itself, so writing through it changes a[1].
    a.MinElement(&element);
    *element = 0;
    EXPECT_EQ(a[1], 0);

    FltArray empty;
    int at = 0;
    EXPECT_TRUE(std::isnan(empty.Max(at)));
    EXPECT_EQ(at, -1);
    // element still points into a from above, so the null shows that the call overwrites it.
    empty.MinElement(&element);
    EXPECT_EQ(element, nullptr);
}

TEST(FltArray, Statistics)
{
    // Divides by n: the squared deviations from 2.5 add up to 5, and 5 / 4 is 1.25.
    EXPECT_DOUBLE_EQ(A({1, 2, 3, 4}).StdDev(), std::sqrt(1.25));
    EXPECT_DOUBLE_EQ(A({1, 2, 3, 4}).Mean(), 2.5);
    EXPECT_DOUBLE_EQ(A({3, 4}).Rms(), std::sqrt(12.5));
    EXPECT_EQ(A({3, 4}).Norm(), 5);
    EXPECT_EQ(FltArray().Sum(), 0);
    EXPECT_EQ(FltArray().Norm(), 0);
    // All nine elements of a square shape.
    const FltArray square(M({{1, 1, 1}, {1, 1, 1}, {1, 1, 10}}));
    EXPECT_DOUBLE_EQ(square.Mean(), 2);
    // Eight ones and one 100 make 108, spread over nine elements.
    EXPECT_DOUBLE_EQ(square.Rms(), std::sqrt(108.0 / 9));
}

TEST(FltArray, SubArraysKeepRowsAsRows)
{
    const FltArray column = A({0, 1, 2, 3, 4});
    // Both limits are inclusive, so 1 to 3 yields three elements; an upper limit past the end,
    // such as 99, is cut to the last index.
    EXPECT_EQ(FltArray(column.GetSubArray(1, 3)), M({{1}, {2}, {3}}));
    EXPECT_EQ(FltArray(column.GetSubArray(3, 99)), M({{3}, {4}}));
    FltArray row(column);
    row.Transpose();
    const FltArray sub(row.GetSubArray(1, 3));
    EXPECT_EQ(Shape(sub), "1x3");
    EXPECT_EQ(Elements(sub), (std::vector<double> {1, 2, 3}));
    EXPECT_EQ(Shape(FltArray(FltArray().GetSubArray(0, 2))), "0x0");

    FltArray target = A({0, 0, 0, 0});
    // Only two places remain from index 2 on, so 7 and 8 are stored and 9 is dropped without
    // growing the target.
    target.SetSubArray(2, A({7, 8, 9}));
    EXPECT_EQ(Elements(target), (std::vector<double> {0, 0, 7, 8}));
}

TEST(FltArray, ReturnedTemporaryTakesOverOrExchanges)
{
    FltArray built(FltArray::Range(0, 1, 2));
    EXPECT_EQ(Elements(built), (std::vector<double> {0, 1, 2}));

    ReturnFltArray t = FltArray::Range(5, 1, 6);
    const double* made = t.GetElements();
    FltArray receiver(4);
    const double* old = receiver.GetElements();
    // Move assignment exchanges the two arrays instead of copying: the receiver gets the new
    // pointer and t keeps the old one.
    receiver = std::move(t);
    EXPECT_EQ(receiver.GetElements(), made);
    EXPECT_EQ(t.GetElements(), old);

    ReturnFltArray named = FltArray::Range(1, 1, 3);
    const FltArray copied(named);  // a named temporary is read, not taken
    EXPECT_EQ(copied, named);
    EXPECT_NE(named.GetElements(), nullptr);
}

TEST(FltArraySet, ElementsAreArraysWhateverCreatesThem)
{
    FltArraySet set(2, 3);
    ASSERT_EQ(set.GetNumberOfMatrices(), 2);
    EXPECT_EQ(Shape(set[1]), "3x1");
    set[0] = A({1, 2, 3});
    EXPECT_EQ(set[0].Sum(), 6);
    EXPECT_EQ(Shape(FltArraySet(4)[3]), "0x0");

    // Looks at the run-time type through the base class, since a set that created plain matrices
    // would still pass checks of count and content.
    auto allArrays = [](const FltMatrixSet& s) {
        for (int i = 0; i < s.GetNumberOfMatrices(); ++i)
            if (dynamic_cast<const FltArray*>(&s.GetMatrix(i)) == nullptr)
                return false;
        return true;
    };
    const FltArraySet copy(set);
    EXPECT_TRUE(allArrays(copy));
    EXPECT_EQ(copy[0], set[0]);

    FltArraySet assigned;
    FltMatrixSet plain(3, 2, 1);
    // The cast selects the base class assignment, which has to create three new elements here.
    // They must still come out as FltArray, although both the operator and the source know only
    // matrices.
    static_cast<FltMatrixSet&>(assigned) = plain;
    EXPECT_EQ(assigned.GetNumberOfMatrices(), 3);
    EXPECT_TRUE(allArrays(assigned));

    std::istringstream in("[[1; 2]; [3]]");
    FltArraySet read;
    in >> read;
    ASSERT_EQ(read.GetNumberOfMatrices(), 2);
    EXPECT_TRUE(allArrays(read));
    EXPECT_EQ(read[0].Sum(), 3);
}
