/*
 * Cuts single columns and row ranges out of matrices with GetSubMatrix and moves the resulting
 * array into the IntArray, so the elements are copied only once.
 */
#include "geometry/IntArray.h"

#include "geometry/FltMatrix.h"

#include <utility>

IntArray::IntArray(int n)
    : IntMatrix(n, 1)
{
}

IntArray::IntArray(IntMatrix&& m)
    : IntMatrix(std::move(m))
{
}

// A matrix without elements comes back from GetSubMatrix in its own shape, so a 0 x 5 source gives
// a 0 x 5 array.
IntArray::IntArray(const IntMatrix& m, int c)
    : IntArray(m.GetSubMatrix(0, m.GetRows() - 1, c, c))
{
}

IntArray::IntArray(const FltMatrix& m, int c)
    : IntArray(IntMatrix(m.GetSubMatrix(0, m.GetNumberOfRows() - 1, c, c)))
{
}

IntArray IntArray::GetSubArray(int first, int last) const
{
    return IntArray(GetSubMatrix(first, last, 0, 0));
}

IntArray& IntArray::SetSubArray(int k, const IntMatrix& a)
{
    SetSubMatrix(k, 0, a);
    return *this;
}
