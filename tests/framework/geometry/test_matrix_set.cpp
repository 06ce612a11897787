/*
 * Checks the matrix set's construction, copying, assignment and its two guarded setters, SetMatrix
 * and SetColumn. The copy tests compare element array addresses as well as values, which tells a
 * deep copy from a shared one and shows when a self-assignment leaves storage alone. The setter
 * tests read the 1 or 0 result together with the set's contents afterwards, and for SetMatrix also
 * the exact text sent to the standard error stream.
 */
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/FltMatrixSet.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

// Captures what the standard error stream receives while it lives.
class ErrorCapture {
public:
    // Swapping the buffer here needs text_ to be constructed already, so text_ has to stay
    // declared before old_.
    ErrorCapture() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    // The destructor body runs before the members are destroyed, so std::cerr is off the buffer by
    // the time text_ goes away.
    ~ErrorCapture() { std::cerr.rdbuf(old_); }
    std::string Text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

const char kIllegalIndex[] =
    "Error FltMatrixSet::SetMatrix(const FltMatrix& A, LONGI int elemIndex) : illegal argument elemIndex\n";
const char kIllegalSize[] =
    "Error FltMatrixSet::SetMatrix(const FltMatrix& A, LONGI int elemIndex) : illegal size for argument A\n";

}

TEST(FltMatrixSet, ConstructionCopyAndAssignment)
{
    const FltMatrixSet none;
    EXPECT_EQ(none.GetNumberOfMatrices(), 0);
    const FltMatrixSet empties(3);
    ASSERT_EQ(empties.GetNumberOfMatrices(), 3);
    EXPECT_EQ(Shape(empties.GetMatrix(2)), "0x0");

    FltMatrixSet sized(2, 3, 4);
    EXPECT_EQ(Shape(sized.GetMatrix(1)), "3x4");
    sized.GetMatrix(0) = M({{1, 2}});
    const FltMatrixSet copy(sized);
    EXPECT_EQ(copy.GetMatrix(0), M({{1, 2}}));
    EXPECT_NE(copy.GetMatrix(0).GetElements(), sized.GetMatrix(0).GetElements());

    FltMatrixSet assigned(5);
    assigned = copy;
    ASSERT_EQ(assigned.GetNumberOfMatrices(), 2);
    EXPECT_EQ(assigned.GetMatrix(0), M({{1, 2}}));
    EXPECT_EQ(Shape(assigned.GetMatrix(1)), "3x4");

    FltMatrixSet& alias = assigned;
    const double* array = assigned.GetMatrix(0).GetElements();
    // Assigning the set to itself must neither free nor reallocate the elements: the address taken
    // before still holds.
    assigned = alias;
    EXPECT_EQ(assigned.GetMatrix(0).GetElements(), array);
    EXPECT_EQ(assigned.GetMatrix(0), M({{1, 2}}));
}

TEST(FltMatrixSet, SetMatrixChecksIndexAndSizeAloud)
{
    FltMatrixSet set(2, 3, 2);
    set.GetMatrix(1).SetAll(7);
    struct Case {
        int index;
        FltMatrix A;
        int result;
        std::string message;
    };
    // With two elements the valid indices are 0 and 1. A bad index prints its value on a line
    // before the message, a bad size prints the message alone, and a success prints nothing.
    const Case cases[] = {
        {2, Zeros(3, 2), 0, std::string("elemIndex=2\n") + kIllegalIndex},
        {-1, Zeros(3, 2), 0, std::string("elemIndex=-1\n") + kIllegalIndex},
        {1, Zeros(2, 3), 0, kIllegalSize},
        {1, M({{1, 2}, {3, 4}, {5, 6}}), 1, ""},
    };
    for (const Case& c : cases) {
        // Element 1 is copied before the call so that a refused matrix can be shown to leave it
        // unchanged.
        const FltMatrix before = set.GetMatrix(1);
        ErrorCapture capture;
        EXPECT_EQ(set.SetMatrix(c.A, c.index), c.result) << c.index;
        EXPECT_EQ(capture.Text(), c.message) << c.index;
        EXPECT_EQ(set.GetMatrix(1), c.result ? c.A : before) << c.index;
    }

    ErrorCapture capture;
    const double* array = set.GetMatrix(1).GetElements();
    // The argument here is the very element being set, so the values must survive and the array
    // must stay in place.
    EXPECT_EQ(set.SetMatrix(set.GetMatrix(1), 1), 1);
    EXPECT_EQ(set.GetMatrix(1).GetElements(), array);
    EXPECT_EQ(set.GetMatrix(1), M({{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(capture.Text(), "");
}

TEST(FltMatrixSet, SetColumnFillsColumnKOfEveryElement)
{
    const FltMatrix A = M({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
    FltMatrixSet set(3, 4, 2);
    for (int i = 0; i < 3; ++i)
        set.GetMatrix(i).SetZero();
    EXPECT_EQ(set.SetColumn(A, 1), 1);
    // Column i of A lands in column 1 of element i, and column 0 stays zero. For example A(2, 1) =
    // 8 goes to row 2 of element 1.
    for (int i = 0; i < 3; ++i) {
        FltMatrix expected = Zeros(4, 2);
        for (int r = 0; r < 4; ++r)
            expected(r, 1) = A(r, i);
        EXPECT_EQ(set.GetMatrix(i), expected) << i;
    }

    FltMatrixSet untouched(3, 4, 2);
    for (int i = 0; i < 3; ++i)
        untouched.GetMatrix(i).SetZero();
    EXPECT_EQ(untouched.SetColumn(A, 2), 0);
    EXPECT_EQ(untouched.SetColumn(A, -1), 0);
    EXPECT_EQ(untouched.SetColumn(M({{1, 2}}), 0), 0);  // column count differs from the count
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(untouched.GetMatrix(i), Zeros(4, 2));

    // A mismatch at element 1 keeps the change to element 0.
    FltMatrixSet mixed(2, 4, 2);
    mixed.GetMatrix(0).SetZero();
    mixed.GetMatrix(1).Resize(3, 2);
    // The submatrix is the first two columns of A, one for each element. Element 0 has four rows
    // and takes 1, 4, 7, 10; element 1 has three rows, so the call returns 0 after element 0 was
    // written.
    EXPECT_EQ(mixed.SetColumn(A.GetSubMatrix(0, 3, 0, 1), 0), 0);
    EXPECT_EQ(mixed.GetMatrix(0)(3, 0), 10);

    FltMatrixSet none;
    // An empty matrix has as many columns as the empty set has elements, so this counts as success
    // even for column 0.
    EXPECT_EQ(none.SetColumn(FltMatrix(), 0), 1);
}
