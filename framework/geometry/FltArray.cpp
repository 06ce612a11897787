/*
 * Adds one-dimensional access, statistics and construction to FltMatrix, in whose storage the
 * elements live. The extreme-value methods share one index search, IndexOfBest, and turn its -1
 * for an empty array into a null pointer or a NaN. The statistics run over all elements whatever
 * the shape, and results are handed out through ReturnFltArray, which the constructors and
 * assignments here take over or swap in.
 */
#include "geometry/FltArray.h"

#include "geometry/HeapSort.h"
#include "geometry/IntMatrix.h"

#include <climits>
#include <cmath>
#include <limits>
#include <utility>

FltArray::FltArray(int n)
    : FltMatrix(n, 1)
{
}

FltArray::FltArray(const FltMatrix& m)
    : FltMatrix(m)
{
}

FltArray::FltArray(ReturnFltArray&& a)
{
    TakeOver(a);
}

FltArray::FltArray(ReturnFltMatrix&& m)
{
    TakeOver(m);
}

// The bounds of GetSubMatrix are inclusive, hence the last row is the row count minus 1.
FltArray::FltArray(const FltMatrix& m, int c)
    : FltMatrix(m.GetSubMatrix(0, m.GetNumberOfRows() - 1, c, c))
{
}

FltArray::FltArray(const IntMatrix& m, int c)
    : FltMatrix(m.GetSubMatrix(0, m.GetRows() - 1, c, c))
{
}

FltArray& FltArray::operator=(const FltArray& a)
{
    FltMatrix::operator=(a);
    return *this;
}

FltArray& FltArray::operator=(const FltMatrix& m)
{
    FltMatrix::operator=(m);
    return *this;
}

FltArray& FltArray::operator=(ReturnFltArray&& a)
{
    Swap(a);
    return *this;
}

FltArray& FltArray::operator=(ReturnFltMatrix&& m)
{
    Swap(m);
    return *this;
}

ReturnFltArray FltArray::GetSubArray(int first, int last) const
{
    // The longer side decides the direction in which first and last count, both inclusive. A 1 x 1
    // array is treated as a row.
    FltMatrix sub(GetNumberOfRows() > GetNumberOfColumns() ? GetSubMatrix(first, last, 0, 0)
                                                           : GetSubMatrix(0, 0, first, last));
    return ReturnFltArray(sub);
}

FltArray& FltArray::SetSubArray(int k, const FltMatrix& a)
{
    SetSubMatrix(k, 0, a);
    return *this;
}

namespace {

// The index of the first element that no later one beats, or -1 without elements.
template <class Beats>
int IndexOfBest(const double* x, int n, Beats beats)
{
    // Only a strictly better element replaces the best, so 3, 7, 7 gives index 1 for the maximum.
    // Comparisons with NaN are false: a NaN in front stays the best, and a later one is passed
    // over.
    int best = n > 0 ? 0 : -1;
    for (int i = 1; i < n; ++i)
        if (beats(x[i], x[best]))
            best = i;
    return best;
}

}

int FltArray::IndexOfMax() const
{
    return IndexOfBest(GetElements(), GetNumberOfElements(), [](double a, double b) { return a > b; });
}

int FltArray::IndexOfMin() const
{
    return IndexOfBest(GetElements(), GetNumberOfElements(), [](double a, double b) { return a < b; });
}

int FltArray::IndexOfMaxAbs() const
{
    return IndexOfBest(GetElements(), GetNumberOfElements(),
                       [](double a, double b) { return std::fabs(a) > std::fabs(b); });
}

double FltArray::ValueAt(int index) const
{
    // The NaN stands for an empty array's missing value, so callers must test for it with isnan,
    // not by comparison.
    return index < 0 ? std::numeric_limits<double>::quiet_NaN() : (*this)[index];
}

void FltArray::MaxElement(double** element)
{
    // The pointer leads to the element itself, so writing through it changes this array.
    const int i = IndexOfMax();
    *element = i < 0 ? nullptr : &(*this)[i];
}

void FltArray::MinElement(double** element)
{
    const int i = IndexOfMin();
    *element = i < 0 ? nullptr : &(*this)[i];
}

void FltArray::MaxAbsElement(double** element)
{
    const int i = IndexOfMaxAbs();
    *element = i < 0 ? nullptr : &(*this)[i];
}

double FltArray::Max() const
{
    return ValueAt(IndexOfMax());
}

double FltArray::Max(int& index) const
{
    // For an empty array index becomes -1 and the result NaN.
    index = IndexOfMax();
    return ValueAt(index);
}

double FltArray::Min() const
{
    return ValueAt(IndexOfMin());
}

double FltArray::Min(int& index) const
{
    index = IndexOfMin();
    return ValueAt(index);
}

double FltArray::MaxAbs() const
{
    return ValueAt(IndexOfMaxAbs());
}

double FltArray::MaxAbs(int& index) const
{
    index = IndexOfMaxAbs();
    return ValueAt(index);
}

double FltArray::Sum() const
{
    const int n = GetNumberOfElements();
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (*this)[i];
    return sum;
}

double FltArray::Mean() const
{
    // An empty array gives 0.0 / 0, which is NaN.
    return Sum() / GetNumberOfElements();
}

double FltArray::SumOfSquares() const
{
    const int n = GetNumberOfElements();
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (*this)[i] * (*this)[i];
    return sum;
}

double FltArray::StdDev() const
{
    const double mean = Mean();
    const int n = GetNumberOfElements();
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += ((*this)[i] - mean) * ((*this)[i] - mean);
    // The division is by the full element count, not by one less: 2 and 4 have squared deviations
    // 1 and 1, and the result is 1.
    return std::sqrt(sum / GetNumberOfRows() / GetNumberOfColumns());
}

double FltArray::Rms() const
{
    // For 3 and 4 this is the root of 25 / 2, about 3.54, where Norm gives 5.
    return std::sqrt(SumOfSquares() / GetNumberOfRows() / GetNumberOfColumns());
}

double FltArray::Norm() const
{
    return std::sqrt(SumOfSquares());
}

ReturnFltArray FltArray::Range(double start, double step, double end)
{
    FltArray result;
    // A step of zero or NaN fails this test and leaves the result empty.
    if (std::fabs(step) > 0.0) {
        const double q = std::floor((end - start) / step);
        // A count that no int holds (or a NaN quotient) gives no elements, as a negative one.
        if (q >= 0.0 && q < static_cast<double>(INT_MAX)) {
            // The bound below INT_MAX leaves room for the added 1. Range(5, -2, 0) has the
            // quotient 2.5, so three elements: 5, 3, 1.
            const int count = static_cast<int>(q) + 1;
            result.Resize(count);
            // Each element is computed from start, so rounding errors do not build up from one to
            // the next.
            for (int i = 0; i < count; ++i)
                result[i] = start + i * step;
        }
    }
    return ReturnFltArray(result);
}

ReturnFltArray FltArray::Sort(const FltMatrix& m)
{
    FltArray result(m);
    // All elements are sorted as one run, even when m has several columns, and the shape stays.
    HeapSort(result.GetElements(), result.GetNumberOfElements());
    return ReturnFltArray(result);
}
