/*
 * Keeps a matrix as two counts and one owned array, and builds on them the block edits, wrapping
 * arithmetic, ranges and sorting. Allocate sets counts and array together and leaves the array
 * null when either count is 0, so loops over the element count do nothing for an empty matrix.
 * Swap exchanges all three members, and the moves and the in-place matrix product rest on it. The
 * element-wise results go through Map, Zip and ColumnStatistic, which take the operation as a
 * function.
 */
#include "geometry/IntMatrix.h"

#include "geometry/FltMatrix.h"
#include "geometry/HeapSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Two's-complement arithmetic: an overflow wraps around instead of being undefined.
int32_t Wrapped(uint32_t u)
{
    // Before C++20 this conversion is implementation-defined above 2147483647; the usual compilers
    // keep the bits, so 2147483648 becomes -2147483648.
    return static_cast<int32_t>(u);
}

int32_t WrapAdd(int32_t a, int32_t b) { return Wrapped(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t WrapSub(int32_t a, int32_t b) { return Wrapped(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t WrapMul(int32_t a, int32_t b) { return Wrapped(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t WrapNeg(int32_t a) { return Wrapped(0u - static_cast<uint32_t>(a)); }

// The one quotient that overflows, the most negative value by -1, wraps to itself.
int32_t WrapDiv(int32_t a, int32_t k)
{
    return k == -1 ? WrapNeg(a) : a / k;
}

int32_t FloorToInt(double x)
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(x))
        return 0;
    const double f = std::floor(x);
    // Both limits are exact as doubles, so only values that fit reach the cast: -2.5 gives -3, and
    // 3e9 saturates to 2147483647.
    if (f <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (f >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(f);
}

// memcpy must not see the null array of an empty matrix, even for zero bytes.
void CopyElements(int32_t* to, const int32_t* from, std::size_t n)
{
    if (n > 0)
        std::memcpy(to, from, n * sizeof(int32_t));
}

}

// --- construction, size and ownership ---

IntMatrix::IntMatrix(int rows, int cols)
{
    Allocate(rows, cols);
}

IntMatrix::IntMatrix(const IntMatrix& A)
{
    Allocate(A.rows_, A.cols_);
    CopyElements(data_.get(), A.data_.get(), GetNumberOfElements());
}

IntMatrix::IntMatrix(IntMatrix&& A) noexcept
{
    // The member initializers have made this matrix 0 x 0, so that is what A is left with.
    Swap(A);
}

IntMatrix::IntMatrix(const FltMatrix& A)
{
    *this = A;
}

IntMatrix::~IntMatrix()
{
    rows_ = 0;
    cols_ = 0;
}

IntMatrix& IntMatrix::operator=(const IntMatrix& A)
{
    if (this == &A)
        return *this;
    // With equal counts the array stays, and so do pointers taken from GetElements; a 2 x 3 matrix
    // assigned to a 3 x 2 one still reallocates.
    if (rows_ != A.rows_ || cols_ != A.cols_)
        Allocate(A.rows_, A.cols_);
    CopyElements(data_.get(), A.data_.get(), GetNumberOfElements());
    return *this;
}

IntMatrix& IntMatrix::operator=(IntMatrix&& A) noexcept
{
    // A receives the former contents of this matrix, which live until A is destroyed or assigned.
    Swap(A);
    return *this;
}

IntMatrix& IntMatrix::operator=(const FltMatrix& A)
{
    if (rows_ != A.GetNumberOfRows() || cols_ != A.GetNumberOfColumns())
        Allocate(A.GetNumberOfRows(), A.GetNumberOfColumns());
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        data_[i] = FloorToInt(A[i]);
    return *this;
}

void IntMatrix::Allocate(int rows, int cols)
{
    // The old array goes before the new one is requested, so the two never take up memory
    // together; the elements are lost even when the size stays the same.
    data_.reset();
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    // The product is formed in size_t here, but GetNumberOfElements multiplies as int, so a matrix
    // must not hold more than 2147483647 elements.
    if (rows_ > 0 && cols_ > 0)
        data_.reset(new int32_t[static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_)]);
}

void IntMatrix::Swap(IntMatrix& A)
{
    std::swap(rows_, A.rows_);
    std::swap(cols_, A.cols_);
    std::swap(data_, A.data_);
}

bool IntMatrix::operator==(const IntMatrix& A) const
{
    if (rows_ != A.rows_ || cols_ != A.cols_)
        return false;
    const int n = GetNumberOfElements();
    return n == 0 || std::memcmp(data_.get(), A.data_.get(), n * sizeof(int32_t)) == 0;
}

// --- structure ---

IntMatrix IntMatrix::GetSubMatrix(int r0, int r1, int c0, int c1) const
{
    if (!data_)
        return *this;
    // Only the upper limits are clipped; r0 and c0 must not be negative. With 5 rows, r0 = 3 and
    // r1 = 9 give lastRow 4 and a result of 2 rows.
    const int lastRow = std::min(r1, rows_ - 1);
    const int lastColumn = std::min(c1, cols_ - 1);
    IntMatrix result(lastRow - r0 + 1, lastColumn - c0 + 1);
    // Columns are contiguous in storage, so one block copy moves the whole row range of a column.
    for (int j = 0; j < result.cols_; ++j)
        CopyElements(&result(0, j), &(*this)(r0, c0 + j), result.rows_);
    return result;
}

IntMatrix& IntMatrix::SetSubMatrix(int r0, int c0, const IntMatrix& M)
{
    // Either count turns negative when the corner lies beyond the matrix. The test on rows keeps a
    // negative count from becoming a huge size_t in CopyElements. With 5 rows and r0 = 4, a 3-row
    // M gives only its first row.
    const int rows = std::min(M.rows_, rows_ - r0);
    const int cols = std::min(M.cols_, cols_ - c0);
    if (rows > 0)
        for (int j = 0; j < cols; ++j)
            CopyElements(&(*this)(r0, c0 + j), &M(0, j), rows);
    return *this;
}

void IntMatrix::CopyRow(int from, int to)
{
    for (int c = 0; c < cols_; ++c)
        (*this)(to, c) = (*this)(from, c);
}

void IntMatrix::CopyColumn(int from, int to)
{
    // memcpy does not allow its source and target to overlap, so a column is not copied onto
    // itself.
    if (from != to)
        CopyElements(&(*this)(0, to), &(*this)(0, from), rows_);
}

void IntMatrix::SwapRows(int a, int b)
{
    for (int c = 0; c < cols_; ++c)
        std::swap((*this)(a, c), (*this)(b, c));
}

void IntMatrix::SwapColumns(int a, int b)
{
    // swap_ranges needs two separate ranges, and a matrix without rows has no element whose
    // address could be taken.
    if (a != b && rows_ > 0)
        std::swap_ranges(&(*this)(0, a), &(*this)(0, a) + rows_, &(*this)(0, b));
}

IntMatrix IntMatrix::Transpose() const
{
    IntMatrix result(cols_, rows_);
    for (int c = 0; c < cols_; ++c)
        for (int r = 0; r < rows_; ++r)
            result(c, r) = (*this)(r, c);
    return result;
}

IntMatrix IntMatrix::Diag() const
{
    // A 1 x 1 matrix counts as a vector and gives itself. A vector of n elements needs n x n of
    // them, so n must stay within 46340.
    if (rows_ == 1 || cols_ == 1) {
        const int n = GetNumberOfElements();
        IntMatrix result(n, n);
        // The constructor leaves the elements unset, so the zeros off the diagonal have to be
        // written.
        std::fill(result.data_.get(), result.data_.get() + result.GetNumberOfElements(), 0);
        for (int i = 0; i < n; ++i)
            result(i, i) = data_[i];
        return result;
    }
    const int n = std::min(rows_, cols_);
    IntMatrix result(n, 1);
    for (int i = 0; i < n; ++i)
        result[i] = (*this)(i, i);
    return result;
}

// --- element-wise and arithmetic ---

template <class F>
IntMatrix IntMatrix::Map(F f) const
{
    IntMatrix result(rows_, cols_);
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        result.data_[i] = f(data_[i]);
    return result;
}

template <class F>
IntMatrix IntMatrix::Zip(const IntMatrix& B, F f) const
{
    // The result takes the shape of this matrix and pairs elements by storage position, so B needs
    // at least as many elements.
    IntMatrix result(rows_, cols_);
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        result.data_[i] = f(data_[i], B.data_[i]);
    return result;
}

IntMatrix IntMatrix::Abs() const
{
    // The most negative value has no positive counterpart and stays as it is.
    return Map([](int32_t a) { return a < 0 ? WrapNeg(a) : a; });
}

IntMatrix IntMatrix::Square() const
{
    return Map([](int32_t a) { return WrapMul(a, a); });
}

IntMatrix IntMatrix::ElemMult(const IntMatrix& B) const
{
    return Zip(B, WrapMul);
}

template <class F>
IntMatrix IntMatrix::ColumnStatistic(F f) const
{
    // The fold below starts from the first row, which must exist.
    if (rows_ == 0)
        return IntMatrix();
    IntMatrix result(1, cols_);
    for (int c = 0; c < cols_; ++c) {
        const int32_t* x = &(*this)(0, c);
        // Starting from the first element spares f a neutral value, which differs between sum,
        // maximum and minimum. For the column 3, -1, 5 the sum goes 3, 2, 7.
        int32_t value = x[0];
        for (int r = 1; r < rows_; ++r)
            value = f(value, x[r]);
        result[c] = value;
    }
    return result;
}

IntMatrix IntMatrix::ColumnSum() const
{
    return ColumnStatistic(WrapAdd);
}

IntMatrix IntMatrix::ColumnMax() const
{
    return ColumnStatistic([](int32_t a, int32_t b) { return std::max(a, b); });
}

IntMatrix IntMatrix::ColumnMin() const
{
    return ColumnStatistic([](int32_t a, int32_t b) { return std::min(a, b); });
}

IntMatrix& IntMatrix::operator+=(const IntMatrix& B)
{
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        data_[i] = WrapAdd(data_[i], B.data_[i]);
    return *this;
}

IntMatrix& IntMatrix::operator-=(const IntMatrix& B)
{
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        data_[i] = WrapSub(data_[i], B.data_[i]);
    return *this;
}

IntMatrix& IntMatrix::operator*=(int32_t k)
{
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        data_[i] = WrapMul(data_[i], k);
    return *this;
}

IntMatrix& IntMatrix::operator/=(int32_t k)
{
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        data_[i] = WrapDiv(data_[i], k);
    return *this;
}

IntMatrix& IntMatrix::operator*=(const IntMatrix& B)
{
    // Each product element reads a whole row of this matrix, so the result is built apart and
    // swapped in afterwards; B may therefore be this matrix itself.
    IntMatrix product(*this * B);
    Swap(product);
    return *this;
}

IntMatrix operator+(const IntMatrix& A)
{
    return A;
}

IntMatrix operator-(const IntMatrix& A)
{
    IntMatrix result(A);
    result *= -1;
    return result;
}

IntMatrix operator+(const IntMatrix& A, const IntMatrix& B)
{
    IntMatrix result(A);
    result += B;
    return result;
}

IntMatrix operator-(const IntMatrix& A, const IntMatrix& B)
{
    IntMatrix result(A);
    result -= B;
    return result;
}

IntMatrix operator*(const IntMatrix& A, int32_t k)
{
    IntMatrix result(A);
    result *= k;
    return result;
}

IntMatrix operator*(int32_t k, const IntMatrix& A)
{
    return A * k;
}

IntMatrix operator/(const IntMatrix& A, int32_t k)
{
    IntMatrix result(A);
    result /= k;
    return result;
}

IntMatrix operator*(const IntMatrix& A, const IntMatrix& B)
{
    const int rows = A.GetRows();
    const int cols = B.GetColumns();
    const int inner = A.GetColumns();
    IntMatrix result(rows, cols);
    for (int j = 0; j < cols; ++j) {
        for (int i = 0; i < rows; ++i) {
            // When A has no columns the inner loop does not run, and the result is filled with
            // zeros.
            int32_t sum = 0;
            for (int m = 0; m < inner; ++m)
                sum = WrapAdd(sum, WrapMul(A(i, m), B(m, j)));
            result(i, j) = sum;
        }
    }
    return result;
}

// --- range and sorting ---

IntMatrix IntMatrix::Range(int32_t start, int32_t step, int32_t end)
{
    // The count below divides by step.
    if (step == 0)
        return IntMatrix(0, 1);
    // In 64 bits, so that neither the span nor the count can overflow.
    const int64_t count = (static_cast<int64_t>(end) - start) / step + 1;
    // A range longer than a matrix can hold is not made at all.
    if (count <= 0 || count > std::numeric_limits<int32_t>::max())
        return IntMatrix(0, 1);
    // The division truncates towards 0. Range(1, 3, 9) counts 8 / 3 + 1 = 3 and gives 1, 4, 7.
    // Range(5, 3, 4) counts -1 / 3 + 1 = 1 and still gives 5, while an end a full step behind
    // gives a count of 0.
    IntMatrix result(static_cast<int>(count), 1);
    // The increment after the last element may pass the 32-bit range, so the running value has 64
    // bits.
    int64_t value = start;
    for (int i = 0; i < count; ++i, value += step)
        result[i] = static_cast<int32_t>(value);
    return result;
}

IntMatrix IntMatrix::HeapSort(const IntMatrix& A)
{
    // The :: below reaches the template in HeapSort.h, since the plain name would find this
    // member. Sorting runs down the columns: the rows 3 1 and 2 0 become 0 2 and 1 3.
    IntMatrix result(A);
    ::HeapSort(result.data_.get(), result.GetNumberOfElements());
    return result;
}
