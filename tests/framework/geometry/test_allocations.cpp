// A returned result costs one allocation: the array made for it travels from the producing
// operation to the receiver without a copy.
#include "allocation_counter.h"
#include "geometry/BestFit.h"
#include "geometry/FltArray.h"
#include "geometry/FltMatrix.h"
#include "geometry/Frame.h"
#include "geometry/IntMatrix.h"
#include "geometry/KQuaternion.h"
#include "geometry/TAxis.h"
#include "geometry/Vector.h"
#include "geometry/VectorArray.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Allocations made by f.
template <class F>
int Count(const F& f)
{
    // The cast lets the count be compared with the int expectations of the tables.
    return static_cast<int>(allocations::During(f));
}

FltMatrix Filled(int rows, int cols)
{
    // Filled through the linear index with 1, 2, 3 and so on: a 3 x 4 matrix holds 1 to 12. All
    // values are positive, so square roots of them are real.
    FltMatrix m(rows, cols);
    for (int i = 0; i < m.GetNumberOfElements(); ++i)
        m[i] = i + 1;
    return m;
}

}

// Each row of the table runs one expression and compares its allocation count with the expected
// one. An extra copy on the way from operation to receiver shows as a count one too high, under
// the row's name.
TEST(ReturnedResult, ConstructionCostsOneAllocationPerOperation)
{
    const FltMatrix A = Filled(3, 4);
    const FltMatrix B = Filled(4, 2);
    // Built outside the counted functions, so that only the sub-array taken from it counts.
    const FltArray column(A, 1);
    // A std::function may allocate when it is made from a lambda. That happens while the table is
    // built, before counting starts, and calling it later adds nothing of its own.
    struct Case {
        const char* name;
        int expected;
        std::function<void()> make;
    };
    // The rows only read A, B and column, which are const, so their order does not matter. The
    // chained row expects 3 because it has three operations: A * B gives 3 x 2, Transpose(B) gives
    // 2 x 4, and their product gives the 3 x 4 array that m receives.
    const Case cases[] = {
        {"product", 1, [&] { FltMatrix m(A * B); }},
        {"copy-initialised product", 1, [&] { FltMatrix m = A * B; }},
        {"transpose", 1, [&] { FltMatrix m(Transpose(A)); }},
        {"sum", 1, [&] { FltMatrix m(A + A); }},
        {"scaled", 1, [&] { FltMatrix m(A / 3.0); }},
        {"negated", 1, [&] { FltMatrix m(-A); }},
        {"element function", 1, [&] { FltMatrix m(Sqrt(A)); }},
        {"column statistic", 1, [&] { FltMatrix m(ColumnStdDev(A)); }},
        {"sub-matrix", 1, [&] { FltMatrix m(A.GetSubMatrix(0, 1, 1, 2)); }},
        {"diagonal", 1, [&] { FltMatrix m(Diag(A)); }},
        {"fill", 1, [&] { FltMatrix m(Eye(3, 3)); }},
        {"copy", 1, [&] { FltMatrix m(Copy(A)); }},
        {"three operations chained", 3, [&] { FltMatrix m(A * B * Transpose(B)); }},
        {"array from a matrix result", 1, [&] { FltArray r(ColumnSum(A)); }},
        {"range", 1, [&] { FltArray r(FltArray::Range(0, 1, 9)); }},
        {"matrix from a range", 1, [&] { FltMatrix m(FltArray::Range(0, 1, 9)); }},
        {"sorted copy", 1, [&] { FltArray r(FltArray::Sort(A)); }},
        {"sub-array", 1, [&] { FltArray r(column.GetSubArray(0, 1)); }},
        {"column of a matrix", 1, [&] { FltArray r(A, 2); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Count(c.make), c.expected) << c.name;
}

// Assigning a temporary must cost just the allocation that produced it, even when the target has
// another size.
TEST(ReturnedResult, AssignmentExchangesAndFreesTheOldArrayWithTheTemporary)
{
    const FltMatrix A = Filled(3, 3);
    // 7 x 2 differs from the 3 x 3 result on purpose: copying into m would need a second array of
    // the right size, and the count would be 2.
    FltMatrix m(7, 2);
    FltArray a(5);
    EXPECT_EQ(Count([&] { m = A * A; }), 1);
    EXPECT_EQ(m.GetNumberOfRows(), 3);
    EXPECT_EQ(m.GetNumberOfColumns(), 3);
    EXPECT_EQ(Count([&] { a = FltArray::Range(1, 1, 3); }), 1);
    EXPECT_EQ(a.GetNumberOfElements(), 3);
    EXPECT_EQ(Count([&] { a = ColumnMax(A); }), 1);
    EXPECT_EQ(Count([&] { m = FltArray::Sort(A); }), 1);
}

// Operations that write into a target of the right size must reuse its array.
TEST(ReturnedResult, InPlaceWorkAndRightSizedTargetsAllocateNothing)
{
    const FltMatrix A = Filled(4, 4);
    FltMatrix m(4, 4);
    // The whole sequence may allocate once, and the last call accounts for it. m starts as 4 x 4
    // like A, so neither the plain assignment nor Resize(4, 4) needs new memory. A new call added
    // here must keep the total at 1, or the expected count has to change with it.
    EXPECT_EQ(Count([&] {
        m = A;
        m.Add(A, A);
        m.ElemMult(A);
        m.Sqrt(A);
        m.Round();
        m *= 2.0;
        m /= 2.0;
        m += A;
        m.Scale(3.0, A);
        m.NegateRow(1);
        m.SwapColumns(0, 3);
        m.SetIdentity();
        m.Resize(4, 4);
        m.Transpose();  // not for a square matrix: it moves the elements through a new array
    }), 1);
    // A single row has the same element order as a single column, so transposing it takes no
    // second array.
    FltMatrix row(1, 9);
    EXPECT_EQ(Count([&] { row.Transpose(); }), 0);
}

// The one-allocation rule has to hold for the types built on the matrix too, whether the result
// initialises a new object or is assigned to an existing one.
TEST(ReturnedResult, PointArraysAndFramesAreHandedOverToo)
{
    const VectorArray P(Filled(4, 10));
    const Frame a(Frame::FromRollPitchYaw(0.1, 0.2, 0.3));
    const Frame b(Frame::FromZyzEuler(0.1, 0.2, 0.3));
    struct Case {
        const char* name;
        int expected;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"sum of point arrays", 1, [&] { VectorArray r(P + P); }},
        {"scaled point array", 1, [&] { VectorArray r(2.0 * P); }},
        {"cross products", 1, [&] { VectorArray r(VectorArray::Cross(P, P)); }},
        {"dot products", 1, [&] { FltArray r(VectorArray::Dot(P, P)); }},
        {"points of an array", 1, [&] { VectorArray r(P.GetPoints(2, 5)); }},
        {"frame applied to points", 1, [&] { VectorArray r(a * P); }},
        {"inverse application", 1, [&] { VectorArray r(InverseTimes(a, P)); }},
        {"rigid inverse", 1, [&] { Frame r(a.Inverse()); }},
        {"frame product", 1, [&] { Frame r(a * b); }},
        {"frame from angles", 1, [&] { Frame r(Frame::FromRollPitchYaw(0.1, 0.2, 0.3)); }},
        {"quaternion of a frame", 1, [&] { FltArray q(a.GetQuaternion()); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Count(c.make), c.expected) << c.name;

    // Both targets exist before counting, so the 1 expected below belongs to the operation on the
    // right. Invert works on the frame's own array and must not allocate at all, unlike Inverse,
    // which returns a new frame.
    Frame f;
    VectorArray v;
    EXPECT_EQ(Count([&] { f = a * b; }), 1);
    EXPECT_EQ(Count([&] { f = a.Inverse(); }), 1);
    EXPECT_EQ(Count([&] { v = a * P; }), 1);
    EXPECT_EQ(Count([&] { f.Invert(); }), 0);
}

// The same rule for integer matrices, axes, residuals and a frame from a cylindrical pose, then
// interpolation with no allocation at all.
TEST(ReturnedResult, IntegerMatricesAxesAndFitResultsAreHandedOverToo)
{
    IntMatrix A(3, 3);
    for (int i = 0; i < 9; ++i)
        A[i] = i;
    const VectorArray P(Filled(4, 10));
    const TAxis axis(Vector(0, 0, 1, 0), Vector(1, 2, 3, 1));
    // This axis runs along x through the origin and the one above along z through (1, 2, 3). They
    // are skew, 2 apart, so the common perpendicular is not the parallel case.
    const TAxis other(Vector(1, 0, 0, 0), Vector(0, 0, 0, 1));
    const Frame f(Frame::FromRollPitchYaw(0.1, 0.2, 0.3));
    struct Case {
        const char* name;
        int expected;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"integer sum", 1, [&] { IntMatrix r(A + A); }},
        {"integer product", 1, [&] { IntMatrix r(A * A); }},
        {"integer transpose", 1, [&] { IntMatrix r(A.Transpose()); }},
        {"integer range", 1, [&] { IntMatrix r(IntMatrix::Range(0, 1, 9)); }},
        {"integer sort", 1, [&] { IntMatrix r(IntMatrix::HeapSort(A)); }},
        {"integer column maxima", 1, [&] { IntMatrix r(A.ColumnMax()); }},
        {"common perpendicular", 1, [&] { TAxis r(TAxis::CommonPerpendicular(axis, other, 1e-9)); }},
        {"axis of a frame", 1, [&] { TAxis r(TAxis::FromFrame(f)); }},
        {"projection onto an axis", 1, [&] { VectorArray r(TAxis::ProjectOntoAxis(axis, P)); }},
        {"residuals", 1, [&] { FltArray r(BestFitResiduals(P, P, f)); }},
        {"cylindrical pose", 1, [&] { Frame r(Frame::FromCylindricalPose(0.1, 2, 0.2, 3, 0.3)); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Count(c.make), c.expected) << c.name;

    IntMatrix m;
    EXPECT_EQ(Count([&] { m = A * 2; }), 1);
    TAxis t;
    EXPECT_EQ(Count([&] { t = TAxis::FromFrame(f); }), 1);

    // Interpolation works in place: the intermediate quaternions take no memory.
    const KQuaternion a(0, 0, 0, 1);
    // Both this and the next quaternion have unit length, as 0.36 + 0.64 = 1.
    const KQuaternion b(0, 0.6, 0, 0.8);
    const KQuaternion c(0.6, 0, 0, 0.8);
    KQuaternion r;
    // r is created before the count and takes each result in turn; in the last call it is operand
    // and output at once. Only the allocations are checked here, not the values.
    EXPECT_EQ(Count([&] {
        a.Slerp(b, 0.3, r);
        KQuaternion::Squad(a, b, c, 0.5, r);
        KQuaternion::Exp(b, r);
        r.Log(r);
    }), 0);
}
