/*
 * Implements a dense matrix of doubles stored column by column; an empty matrix is 0 x 0 with a
 * null array. Members that write a result reuse the array when the shape already fits, while
 * Transpose, Mult and the column statistics build a local result and swap it in, so that an
 * operand may be the target itself. Element-wise work runs through Map and Zip, products through
 * the blocked kernels below Mult. The free functions run a member on a local matrix and hand its
 * array out in a ReturnFltMatrix, without copying elements.
 */
#include "geometry/FltMatrix.h"

#include "geometry/FltArray.h"
#include "geometry/IntMatrix.h"
#include "geometry/KPolarNormal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// memcpy must not see the null array of an empty matrix, even for zero bytes.
void CopyElements(double* to, const double* from, std::size_t n)
{
    if (n > 0)
        std::memcpy(to, from, n * sizeof(double));
}

}

// --- construction, size and ownership ---

FltMatrix::FltMatrix(int rows, int cols)
{
    Allocate(rows, cols);
}

FltMatrix::FltMatrix(const FltMatrix& A)
{
    // Allocate may turn the shape into 0 x 0, so the element count is asked for only afterwards.
    Allocate(A.rows_, A.columns_);
    CopyElements(elements_.get(), A.elements_.get(), GetNumberOfElements());
}

FltMatrix::FltMatrix(ReturnFltMatrix&& A)
{
    TakeOver(A);
}

FltMatrix::FltMatrix(ReturnFltArray&& A)
{
    TakeOver(A);
}

FltMatrix::FltMatrix(const IntMatrix& A)
{
    *this = A;
}

FltMatrix& FltMatrix::operator=(const IntMatrix& A)
{
    // Both matrices are walked with one linear index, which pairs the elements only if they share
    // the storage order.
    Resize(A.GetRows(), A.GetColumns());
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        elements_[i] = A[i];
    return *this;
}

FltMatrix& FltMatrix::operator=(const FltMatrix& A)
{
    // Besides saving work, this keeps memcpy from being given the same range as source and
    // destination.
    if (this == &A)
        return *this;
    // With an equal shape the existing array is kept and overwritten, so pointers into it stay
    // valid; otherwise they dangle after this line.
    Resize(A.rows_, A.columns_);
    CopyElements(elements_.get(), A.elements_.get(), GetNumberOfElements());
    return *this;
}

FltMatrix& FltMatrix::operator=(ReturnFltMatrix&& A)
{
    // The old array goes to the temporary, which frees it when it is destroyed.
    Swap(A);
    return *this;
}

FltMatrix& FltMatrix::operator=(ReturnFltArray&& A)
{
    Swap(A);
    return *this;
}

// Gives the matrix a new array with unset elements, dropping the old contents even if the shape is
// the same. A count of zero or less in either direction gives 0 x 0, so 0 x 5 does not keep its 5
// columns.
void FltMatrix::Allocate(int rows, int cols)
{
    // The matrix is made empty before the new array is requested: if new throws, counts and array
    // still agree. It also means that the old and the new array never exist side by side.
    elements_.reset();
    rows_ = 0;
    columns_ = 0;
    if (rows <= 0 || cols <= 0)
        return;
    // Each factor is widened before the multiplication, so that the product is not formed in int.
    elements_.reset(new double[static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)]);
    rows_ = rows;
    columns_ = cols;
}

void FltMatrix::Resize(int rows, int cols)
{
    // Only the exact same shape keeps the contents. Going from 2 x 3 to 3 x 2 allocates anew,
    // although the element count is equal.
    if (rows == rows_ && cols == columns_)
        return;
    Allocate(rows, cols);
}

void FltMatrix::Swap(FltMatrix& A)
{
    std::swap(rows_, A.rows_);
    std::swap(columns_, A.columns_);
    std::swap(elements_, A.elements_);
}

// Meant for a matrix that has nothing to keep, as in the constructors. A must be another matrix,
// since its counts are zeroed at the end to match the array it has lost.
void FltMatrix::TakeOver(FltMatrix& A)
{
    rows_ = A.rows_;
    columns_ = A.columns_;
    elements_ = std::move(A.elements_);
    A.rows_ = 0;
    A.columns_ = 0;
}

// --- rows, columns and sub-matrices ---

ReturnFltMatrix FltMatrix::GetSubMatrix(int r0, int r1, int c0, int c1) const
{
    // The last row and column are inclusive and clipped to the matrix; the first ones are not
    // clipped and must not be negative. With 4 rows, asking for rows 2 to 9 gives lastRow 3 and 3
    // - 2 + 1 = 2 rows. A start past the end gives a count of zero or less, hence an empty result
    // and no copying.
    FltMatrix result;
    if (elements_) {
        const int lastRow = r1 < rows_ ? r1 : rows_ - 1;
        const int lastColumn = c1 < columns_ ? c1 : columns_ - 1;
        result.Allocate(lastRow - r0 + 1, lastColumn - c0 + 1);
        for (int j = 0; j < result.columns_; ++j)
            CopyElements(&result(0, j), &(*this)(r0, c0 + j), result.rows_);
    }
    return ReturnFltMatrix(result);
}

void FltMatrix::SetSubMatrix(int r0, int c0, const FltMatrix& M)
{
    // What would stick out at the bottom or right is dropped: a block of 3 rows put at row 2 of a
    // matrix with 4 rows writes min(3, 4 - 2) = 2 of them.
    const int rows = std::min(M.rows_, rows_ - r0);
    const int cols = std::min(M.columns_, columns_ - c0);
    // A negative count would become a huge size_t in CopyElements. Columns need no such test,
    // because the loop below does not run for them.
    if (rows <= 0)
        return;
    for (int j = 0; j < cols; ++j)
        CopyElements(&(*this)(r0, c0 + j), &M(0, j), rows);
}

void FltMatrix::CopyRow(int from, int to)
{
    // A row's elements lie a whole column apart, so they are copied one at a time, unlike those of
    // a column.
    for (int c = 0; c < columns_; ++c)
        (*this)(to, c) = (*this)(from, c);
}

void FltMatrix::CopyColumn(int from, int to)
{
    // memcpy does not allow overlapping ranges, which rules out copying a column onto itself.
    if (from != to && rows_ > 0)
        std::memcpy(&(*this)(0, to), &(*this)(0, from), rows_ * sizeof(double));
}

void FltMatrix::SwapRows(int a, int b)
{
    for (int c = 0; c < columns_; ++c)
        std::swap((*this)(a, c), (*this)(b, c));
}

void FltMatrix::SwapColumns(int a, int b)
{
    // swap_ranges requires ranges that do not overlap, so a column is not swapped with itself.
    if (a != b && rows_ > 0)
        std::swap_ranges(&(*this)(0, a), &(*this)(0, a) + rows_, &(*this)(0, b));
}

void FltMatrix::NegateRow(int i)
{
    for (int c = 0; c < columns_; ++c)
        (*this)(i, c) = -(*this)(i, c);
}

void FltMatrix::NegateColumn(int j)
{
    for (int r = 0; r < rows_; ++r)
        (*this)(r, j) = -(*this)(r, j);
}

// --- filling ---

void FltMatrix::SetAll(double x)
{
    std::fill(elements_.get(), elements_.get() + GetNumberOfElements(), x);
}

void FltMatrix::Zeros(int rows, int cols)
{
    Resize(rows, cols);
    SetAll(0.0);
}

void FltMatrix::Ones(int rows, int cols)
{
    Resize(rows, cols);
    SetAll(1.0);
}

void FltMatrix::SetIdentity()
{
    SetAll(0.0);
    // A matrix that is not square gets ones as far as its diagonal reaches: 2 x 3 has them at (0,
    // 0) and (1, 1).
    const int n = std::min(rows_, columns_);
    for (int i = 0; i < n; ++i)
        (*this)(i, i) = 1.0;
}

void FltMatrix::Eye(int rows, int cols)
{
    Resize(rows, cols);
    SetIdentity();
}

void FltMatrix::SetRandn()
{
    // Deviates are drawn in storage order, so a given random sequence fills the first column
    // before the second.
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        elements_[i] = RandomNormal();
}

void FltMatrix::Randn(int rows, int cols)
{
    Resize(rows, cols);
    SetRandn();
}

// --- element-wise functions ---

template <class F>
void FltMatrix::Map(const FltMatrix& A, F f)
{
    // When source and target are one matrix the shape fits already, and each element is read
    // before it is overwritten. Otherwise the resize may replace this matrix's array, which is why
    // the pointers are fetched after it.
    if (this != &A)
        ResizeLike(A);
    const int n = GetNumberOfElements();
    const double* a = A.elements_.get();
    double* e = elements_.get();
    for (int i = 0; i < n; ++i)
        e[i] = f(a[i]);
}

// Combines elements by storage position and takes the shape from A, or keeps its own when this
// matrix is an operand. B's shape is not compared: the caller must supply at least as many
// elements as the result has.
template <class F>
void FltMatrix::Zip(const FltMatrix& A, const FltMatrix& B, F f)
{
    // Skipping the resize for either operand keeps its elements from being freed before they are
    // read.
    if (this != &A && this != &B)
        ResizeLike(A);
    const int n = GetNumberOfElements();
    const double* a = A.elements_.get();
    const double* b = B.elements_.get();
    double* e = elements_.get();
    for (int i = 0; i < n; ++i)
        e[i] = f(a[i], b[i]);
}

namespace {

double AbsOf(double x) { return std::fabs(x); }
double NegativeOf(double x) { return -x; }
double FloorOf(double x) { return std::floor(x); }
double CeilOf(double x) { return std::ceil(x); }
// Halves go up, towards positive infinity: 2.5 gives 3, but -2.5 gives floor(-2.0) = -2.
double RoundOf(double x) { return std::floor(x + 0.5); }
double SquareOf(double x) { return x * x; }
double SqrtOf(double x) { return std::sqrt(x); }
double Product(double a, double b) { return a * b; }
double Quotient(double a, double b) { return a / b; }
double Sum(double a, double b) { return a + b; }
double Difference(double a, double b) { return a - b; }

}

// The forms without a source pass this matrix as its own source, which Map handles in place
// without allocating.
void FltMatrix::Abs() { Map(*this, AbsOf); }
void FltMatrix::Abs(const FltMatrix& A) { Map(A, AbsOf); }
void FltMatrix::Negate() { Map(*this, NegativeOf); }
void FltMatrix::Negate(const FltMatrix& A) { Map(A, NegativeOf); }
void FltMatrix::Floor() { Map(*this, FloorOf); }
void FltMatrix::Floor(const FltMatrix& A) { Map(A, FloorOf); }
void FltMatrix::Ceil() { Map(*this, CeilOf); }
void FltMatrix::Ceil(const FltMatrix& A) { Map(A, CeilOf); }
void FltMatrix::Round() { Map(*this, RoundOf); }
void FltMatrix::Round(const FltMatrix& A) { Map(A, RoundOf); }
void FltMatrix::Square() { Map(*this, SquareOf); }
void FltMatrix::Square(const FltMatrix& A) { Map(A, SquareOf); }
void FltMatrix::Sqrt() { Map(*this, SqrtOf); }
void FltMatrix::Sqrt(const FltMatrix& A) { Map(A, SqrtOf); }

// The two-operand forms write into this matrix, and the one-operand forms use it as the left
// operand, so in ElemDiv(B) the elements of B are the divisors.
void FltMatrix::ElemMult(const FltMatrix& A, const FltMatrix& B) { Zip(A, B, Product); }
void FltMatrix::ElemMult(const FltMatrix& B) { Zip(*this, B, Product); }
void FltMatrix::ElemDiv(const FltMatrix& A, const FltMatrix& B) { Zip(A, B, Quotient); }
void FltMatrix::ElemDiv(const FltMatrix& B) { Zip(*this, B, Quotient); }

void FltMatrix::ElemMax(const FltMatrix& A, const FltMatrix& B)
{
    // Comparisons with NaN are false, so a is kept when either value is NaN: a NaN in A comes
    // through, one in B is ignored.
    Zip(A, B, [](double a, double b) { return b > a ? b : a; });
}

void FltMatrix::ElemMin(const FltMatrix& A, const FltMatrix& B)
{
    Zip(A, B, [](double a, double b) { return a > b ? b : a; });
}

void FltMatrix::ElemAbsMax(const FltMatrix& A, const FltMatrix& B)
{
    // The value keeps its sign, and equal magnitudes take b: 3 and -3 give -3. This differs from
    // ColumnAbsMax, where the earlier element wins a tie.
    Zip(A, B, [](double a, double b) { return std::fabs(a) > std::fabs(b) ? a : b; });
}

// --- column statistics ---

// f(column, rows) gives one column's value. The row is built apart and then exchanged in,
// so A may be this matrix. A matrix without rows has no columns either: nothing divides.
template <class F>
void FltMatrix::ColumnStatistic(const FltMatrix& A, F f)
{
    // For an empty A this is 1 x 0, which the constructor turns into 0 x 0, so the loop is skipped
    // and the result is empty.
    FltMatrix result(1, A.columns_);
    for (int c = 0; c < result.columns_; ++c)
        result.elements_[c] = f(&A(0, c), A.rows_);
    Swap(result);
}

namespace {

double ColumnSumOf(const double* x, int n)
{
    double s = 0.0;
    for (int r = 0; r < n; ++r)
        s += x[r];
    return s;
}

// Start with the first element and take each later one that beats the one held.
template <class Beats>
double ColumnBestOf(const double* x, int n, Beats beats)
{
    // Needs at least one element. Equal values leave the earlier one in place, so for magnitudes
    // -3 followed by 3 gives -3. A NaN in first place stays, since nothing beats it, while a later
    // NaN is passed over.
    double best = x[0];
    for (int r = 1; r < n; ++r)
        if (beats(x[r], best))
            best = x[r];
    return best;
}

double ColumnMaxOf(const double* x, int n)
{
    return ColumnBestOf(x, n, [](double a, double b) { return a > b; });
}

double ColumnMinOf(const double* x, int n)
{
    return ColumnBestOf(x, n, [](double a, double b) { return a < b; });
}

double ColumnAbsMaxOf(const double* x, int n)
{
    return ColumnBestOf(x, n, [](double a, double b) { return std::fabs(a) > std::fabs(b); });
}

double ColumnMeanOf(const double* x, int n)
{
    return ColumnSumOf(x, n) / n;
}

double ColumnStdDevOf(const double* x, int n)
{
    // The mean takes a pass of its own before the deviations are summed. The divisor is n, not n -
    // 1: for 1 and 3 the mean is 2, the squares add up to 2, and the result is sqrt(2 / 2) = 1.
    const double mean = ColumnMeanOf(x, n);
    double s = 0.0;
    for (int r = 0; r < n; ++r)
        s += (x[r] - mean) * (x[r] - mean);
    return std::sqrt(s / n);
}

double ColumnRmsOf(const double* x, int n)
{
    double s = 0.0;
    for (int r = 0; r < n; ++r)
        s += x[r] * x[r];
    // For example, 1 and 7 give sqrt(50 / 2) = 5.
    return std::sqrt(s / n);
}

}

// The forms without an argument replace the matrix by its row of results: 5 x 3 becomes 1 x 3.
void FltMatrix::ColumnSum() { ColumnStatistic(*this, ColumnSumOf); }
void FltMatrix::ColumnSum(const FltMatrix& A) { ColumnStatistic(A, ColumnSumOf); }
void FltMatrix::ColumnMax() { ColumnStatistic(*this, ColumnMaxOf); }
void FltMatrix::ColumnMax(const FltMatrix& A) { ColumnStatistic(A, ColumnMaxOf); }
void FltMatrix::ColumnMin() { ColumnStatistic(*this, ColumnMinOf); }
void FltMatrix::ColumnMin(const FltMatrix& A) { ColumnStatistic(A, ColumnMinOf); }
void FltMatrix::ColumnAbsMax() { ColumnStatistic(*this, ColumnAbsMaxOf); }
void FltMatrix::ColumnAbsMax(const FltMatrix& A) { ColumnStatistic(A, ColumnAbsMaxOf); }
void FltMatrix::ColumnMean() { ColumnStatistic(*this, ColumnMeanOf); }
void FltMatrix::ColumnMean(const FltMatrix& A) { ColumnStatistic(A, ColumnMeanOf); }
void FltMatrix::ColumnStdDev() { ColumnStatistic(*this, ColumnStdDevOf); }
void FltMatrix::ColumnStdDev(const FltMatrix& A) { ColumnStatistic(A, ColumnStdDevOf); }
void FltMatrix::ColumnRms() { ColumnStatistic(*this, ColumnRmsOf); }
void FltMatrix::ColumnRms(const FltMatrix& A) { ColumnStatistic(A, ColumnRmsOf); }

// --- diagonal, trace and transposition ---

void FltMatrix::Diag()
{
    Diag(*this);
}

void FltMatrix::Diag(const FltMatrix& A)
{
    // Reading A while writing this needs a separate array when they are one matrix.
    FltMatrix local;
    FltMatrix& target = this == &A ? local : *this;
    // A single row or column is spread over the diagonal of a square matrix; any other shape
    // yields its diagonal as a column. A 1 x 1 matrix takes the first path and comes out
    // unchanged.
    if (A.rows_ == 1 || A.columns_ == 1) {
        const int n = A.GetNumberOfElements();
        target.Resize(n, n);
        target.SetAll(0.0);
        for (int i = 0; i < n; ++i)
            target(i, i) = A.elements_[i];
    } else {
        const int n = std::min(A.rows_, A.columns_);
        target.Resize(n, 1);
        for (int i = 0; i < n; ++i)
            target.elements_[i] = A(i, i);
    }
    if (this == &A)
        Swap(local);
}

double FltMatrix::Trace() const
{
    double sum = 0.0;
    // For a matrix that is not square the sum covers the diagonal up to the shorter side; an empty
    // matrix gives 0.
    const int n = std::min(rows_, columns_);
    for (int i = 0; i < n; ++i)
        sum += (*this)(i, i);
    return sum;
}

void FltMatrix::Transpose()
{
    // A vector's storage order is already that of its transpose.
    if (rows_ == 1 || columns_ == 1)
        std::swap(rows_, columns_);
    else
        Transpose(*this);
}

void FltMatrix::Transpose(const FltMatrix& A)
{
    // The separate result lets A be this matrix, as the in-place form relies on for anything but
    // vectors.
    FltMatrix result(A.columns_, A.rows_);
    for (int c = 0; c < A.columns_; ++c) {
        const double* from = &A(0, c);
        for (int r = 0; r < A.rows_; ++r)
            result(c, r) = from[r];
    }
    Swap(result);
}

// --- scalars and arithmetic ---

FltMatrix& FltMatrix::operator*=(double x)
{
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        elements_[i] *= x;
    return *this;
}

FltMatrix& FltMatrix::operator/=(double x)
{
    const int n = GetNumberOfElements();
    for (int i = 0; i < n; ++i)
        elements_[i] /= x;
    return *this;
}

void FltMatrix::Scale(double x, const FltMatrix& A)
{
    Map(A, [x](double a) { return x * a; });
}

// The result may also be one of the operands, because Zip then works in place.
void FltMatrix::Add(const FltMatrix& A, const FltMatrix& B) { Zip(A, B, Sum); }
void FltMatrix::Sub(const FltMatrix& A, const FltMatrix& B) { Zip(A, B, Difference); }

FltMatrix& FltMatrix::operator+=(const FltMatrix& B)
{
    Zip(*this, B, Sum);
    return *this;
}

FltMatrix& FltMatrix::operator-=(const FltMatrix& B)
{
    Zip(*this, B, Difference);
    return *this;
}

namespace {

// The product is built from blocks of R rows and C columns whose sums stay in registers while
// the terms are added in increasing k. Each element is the sum of its terms in that order,
// starting from 0.0, however the loops around it are blocked, the operands copied or the
// range of k cut into pieces: a later piece carries on from the sums the earlier one stored.
// So no element's bits depend on the shape of the matrices around it.
const int kPanelRows = 6;
// ProductRows relies on this being 4: after the full blocks at most 3 columns remain, which it
// covers with one block of 2 and one of 1. A larger value would need further steps there, or
// columns would be left unset.
const int kBlockColumns = 4;
// Steps of k per piece: a panel of A then takes 12 KB, on the stack.
const int kInnerPiece = 256;

using Index = std::ptrdiff_t;

// Computes one R x C block of the product over inner steps of k. lda is the distance in A from one
// k to the next; ldb and ldc are the distances between columns of B and of the product.
template <int R, int C>
void ProductBlock(const double* A, Index lda, const double* B, Index ldb, int inner, bool carry, double* to, Index ldc)
{
    double sum[C][R];
    // Without carry the target is not read, which matters because a newly allocated result holds
    // unset elements.
    for (int c = 0; c < C; ++c)
        for (int r = 0; r < R; ++r)
            sum[c][r] = carry ? to[c * ldc + r] : 0.0;
    for (int k = 0; k < inner; ++k) {
        const double* a = A + k * lda;
        for (int c = 0; c < C; ++c) {
            const double b = B[c * ldb + k];
            for (int r = 0; r < R; ++r)
                sum[c][r] += a[r] * b;
        }
    }
    for (int c = 0; c < C; ++c)
        for (int r = 0; r < R; ++r)
            to[c * ldc + r] = sum[c][r];
}

// R rows of the product over one piece of k, across all n columns. A holds the rows' terms
// lda apart per k; B and the product are the whole matrices from the piece's first k and the
// rows' first row.
template <int R>
void ProductRows(const double* A, Index lda, const double* B, Index ldb, int inner, int n, bool carry, double* to,
                 Index ldc)
{
    // Seven columns, for example, are done as 4 + 2 + 1.
    int j = 0;
    for (; j + kBlockColumns <= n; j += kBlockColumns)
        ProductBlock<R, kBlockColumns>(A, lda, B + j * ldb, ldb, inner, carry, to + j * ldc, ldc);
    if (j + 2 <= n) {
        ProductBlock<R, 2>(A, lda, B + j * ldb, ldb, inner, carry, to + j * ldc, ldc);
        j += 2;
    }
    if (j < n)
        ProductBlock<R, 1>(A, lda, B + j * ldb, ldb, inner, carry, to + j * ldc, ldc);
}

// R rows of the product; A holds them from the first row, m apart per k. With a pack buffer
// (products of several column blocks, where the panel is read at every k for each block), the
// panel is first copied, piece by piece of k, so that one k's R terms lie side by side instead
// of a column apart.
template <int R>
void ProductPanel(const double* A, int m, const double* B, int inner, int n, double* to, double* pack)
{
    // Without a buffer the whole range of k is one piece, read directly from A with its column
    // length m as the step.
    if (!pack) {
        ProductRows<R>(A, m, B, inner, inner, n, false, to, m);
        return;
    }
    // With inner = 600 the pieces have 256, 256 and 88 steps.
    for (int k0 = 0; k0 < inner; k0 += kInnerPiece) {
        const int piece = std::min(inner - k0, kInnerPiece);
        const double* a = A + static_cast<Index>(k0) * m;
        for (int k = 0; k < piece; ++k)
            for (int r = 0; r < R; ++r)
                pack[k * R + r] = a[static_cast<Index>(k) * m + r];
        // The panel is now packed R apart, while B keeps its full column length and only starts k0
        // elements further down. Every piece but the first has to carry on from the sums stored in
        // the product, hence k0 > 0.
        ProductRows<R>(pack, R, B + k0, inner, piece, n, k0 > 0, to, m);
    }
}

// The m x n product of A (m x inner) and B (inner x n), panel by panel of rows.
void ProductPanels(const double* A, int m, const double* B, int inner, int n, double* to, double* pack)
{
    // Rows left over by the full panels go to ever narrower ones: 11 rows are done as 6 + 4 + 1,
    // and 9 as 6 + 2 + 1.
    int i = 0;
    for (; i + kPanelRows <= m; i += kPanelRows)
        ProductPanel<kPanelRows>(A + i, m, B, inner, n, to + i, pack);
    for (; i + 4 <= m; i += 4)
        ProductPanel<4>(A + i, m, B, inner, n, to + i, pack);
    for (; i + 2 <= m; i += 2)
        ProductPanel<2>(A + i, m, B, inner, n, to + i, pack);
    for (; i < m; ++i)
        ProductPanel<1>(A + i, m, B, inner, n, to + i, pack);
}

// Products of more than one block each way copy their panels, into 12 KB of stack that the
// small products, most of the work, do without.
void ProductCopyingPanels(const double* A, int m, const double* B, int inner, int n, double* to)
{
    double pack[kPanelRows * kInnerPiece];
    ProductPanels(A, m, B, inner, n, to, pack);
}
}

// A must have as many columns as B has rows; the inner size is taken from B alone.
void FltMatrix::Mult(const FltMatrix& A, const FltMatrix& B)
{
    FltMatrix result(A.rows_, B.columns_);
    const int m = result.rows_;
    const int n = result.columns_;
    const int inner = B.rows_;
    // Packing a panel pays only if several column blocks read it again, so narrow or low products
    // go straight to A. Both ways add the same terms in the same order and give the same bits.
    if (m > 4 && n > kBlockColumns && inner > 0)
        ProductCopyingPanels(A.elements_.get(), m, B.elements_.get(), inner, n, result.elements_.get());
    else
        ProductPanels(A.elements_.get(), m, B.elements_.get(), inner, n, result.elements_.get(), nullptr);
    // Swapping at the end is what allows operator*= to pass this matrix as A.
    Swap(result);
}

FltMatrix& FltMatrix::operator*=(const FltMatrix& B)
{
    Mult(*this, B);
    return *this;
}

// --- comparison ---

bool FltMatrix::operator==(const FltMatrix& A) const
{
    // Compares element counts and bits, not shapes: 2 x 3 equals 3 x 2 with the same storage. By
    // bits 0.0 differs from -0.0, and a NaN equals another with the same pattern.
    const int n = GetNumberOfElements();
    if (n != A.GetNumberOfElements())
        return false;
    return n == 0 || std::memcmp(elements_.get(), A.elements_.get(), n * sizeof(double)) == 0;
}

bool FltMatrix::IsEqual(const FltMatrix& A, double tol) const
{
    if (rows_ != A.rows_ || columns_ != A.columns_)
        return false;
    const int n = GetNumberOfElements();
    // The negated comparison also rejects NaN differences. The bound is strict, so with tol 0 even
    // identical elements fail.
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(elements_[i] - A.elements_[i]) < tol))
            return false;
    return true;
}

// --- MAT-file record ---

namespace {

constexpr std::size_t kMatHeaderBytes = 20;
// A record's counts come from the file: data is read in steps of this size, so that a count
// larger than the file can never make the reader allocate more than the file delivers.
constexpr std::size_t kMatReadStep = 64 * 1024;

// Writes the lowest byte first on any machine: 258 gives the bytes 2, 1, 0, 0.
void PutInt32(unsigned char* p, int32_t value)
{
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t GetInt32(const unsigned char* p)
{
    uint32_t u = 0;
    // The cast comes before the shift, since shifting the top byte as an int could run into the
    // sign bit.
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

void PutDouble(unsigned char* p, double x)
{
    uint64_t u;
    // memcpy takes the bit pattern over without breaking the aliasing rules.
    std::memcpy(&u, &x, sizeof u);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(u >> (8 * i));
}

double GetDouble(const unsigned char* p)
{
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= static_cast<uint64_t>(p[i]) << (8 * i);
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Reads exactly n bytes into bytes; false on a short read.
bool ReadExactly(FILE* file, std::size_t n, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    while (bytes.size() < n) {
        const std::size_t done = bytes.size();
        const std::size_t step = std::min(kMatReadStep, n - done);
        bytes.resize(done + step);
        if (std::fread(bytes.data() + done, 1, step, file) != step)
            return false;
    }
    return true;
}

}

int FltMatrix::WriteMatFile(FILE* file, const char* name) const
{
    // The stored length counts the terminating null, so a name of one letter is written as 2
    // bytes.
    const std::size_t nameLength = std::strlen(name) + 1;
    unsigned char header[kMatHeaderBytes];
    PutInt32(header + 0, 0);
    PutInt32(header + 4, rows_);
    PutInt32(header + 8, columns_);
    PutInt32(header + 12, 0);
    PutInt32(header + 16, static_cast<int32_t>(nameLength));
    std::fwrite(header, 1, sizeof header, file);
    std::fwrite(name, 1, nameLength, file);

    unsigned char buffer[8 * 512];
    const int n = GetNumberOfElements();
    // Only the inner loop advances i; it fills up to 512 elements per write, in storage order.
    for (int i = 0; i < n;) {
        int k = 0;
        for (; k < 512 && i < n; ++k, ++i)
            PutDouble(buffer + 8 * k, elements_[i]);
        std::fwrite(buffer, 8, k, file);
    }
    return 1;
}

// A short header leaves the matrix and *name untouched. Any later failure leaves the matrix empty,
// and *name null unless the name had already been read. On entry *name must be null or come from
// new[], and the caller owns the new one.
int FltMatrix::ReadMatFile(FILE* file, char** name)
{
    unsigned char header[kMatHeaderBytes];
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        return 0;
    Allocate(0, 0);
    delete[] *name;
    *name = nullptr;

    const int32_t rows = GetInt32(header + 4);
    const int32_t cols = GetInt32(header + 8);
    const int32_t nameLength = GetInt32(header + 16);
    if (rows < 0 || cols < 0 || nameLength < 0)
        return 0;
    // Multiplied in 64 bits, because 65536 x 65536 would not fit in 32.
    const int64_t count = static_cast<int64_t>(rows) * cols;
    if (count > std::numeric_limits<int32_t>::max())
        return 0;

    std::vector<unsigned char> bytes;
    if (!ReadExactly(file, static_cast<std::size_t>(nameLength), bytes))
        return 0;
    *name = new char[static_cast<std::size_t>(nameLength) + 1];
    if (nameLength > 0)
        std::memcpy(*name, bytes.data(), nameLength);
    (*name)[nameLength] = '\0';

    if (!ReadExactly(file, static_cast<std::size_t>(count) * 8, bytes))
        return 0;
    // The matrix takes its new contents only once all the data has been read.
    FltMatrix result(rows, cols);
    for (int64_t i = 0; i < count; ++i)
        result.elements_[i] = GetDouble(&bytes[8 * i]);
    Swap(result);
    return 1;
}

// --- returned forms ---

namespace {

// Runs fill on an empty local matrix, then lets the returned temporary take its array.
template <class F>
ReturnFltMatrix Returned(F fill)
{
    FltMatrix result;
    fill(result);
    return ReturnFltMatrix(result);
}

}

ReturnFltMatrix Zeros(int rows, int cols) { return Returned([&](FltMatrix& R) { R.Zeros(rows, cols); }); }
ReturnFltMatrix Ones(int rows, int cols) { return Returned([&](FltMatrix& R) { R.Ones(rows, cols); }); }
ReturnFltMatrix Eye(int rows, int cols) { return Returned([&](FltMatrix& R) { R.Eye(rows, cols); }); }
ReturnFltMatrix Randn(int rows, int cols) { return Returned([&](FltMatrix& R) { R.Randn(rows, cols); }); }

ReturnFltMatrix Abs(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.Abs(A); }); }
ReturnFltMatrix operator-(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.Negate(A); }); }
ReturnFltMatrix Floor(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.Floor(A); }); }
ReturnFltMatrix Ceil(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.Ceil(A); }); }
ReturnFltMatrix Round(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.Round(A); }); }
ReturnFltMatrix Square(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.Square(A); }); }
ReturnFltMatrix Sqrt(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.Sqrt(A); }); }

ReturnFltMatrix ElemMult(const FltMatrix& A, const FltMatrix& B)
{
    return Returned([&](FltMatrix& R) { R.ElemMult(A, B); });
}

ReturnFltMatrix ElemDiv(const FltMatrix& A, const FltMatrix& B)
{
    return Returned([&](FltMatrix& R) { R.ElemDiv(A, B); });
}

ReturnFltMatrix ColumnSum(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.ColumnSum(A); }); }
ReturnFltMatrix ColumnMax(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.ColumnMax(A); }); }
ReturnFltMatrix ColumnMin(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.ColumnMin(A); }); }
ReturnFltMatrix ColumnAbsMax(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.ColumnAbsMax(A); }); }
ReturnFltMatrix ColumnMean(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.ColumnMean(A); }); }
ReturnFltMatrix ColumnStdDev(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.ColumnStdDev(A); }); }
ReturnFltMatrix ColumnRms(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.ColumnRms(A); }); }

ReturnFltMatrix Diag(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.Diag(A); }); }
ReturnFltMatrix Transpose(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.Transpose(A); }); }

ReturnFltMatrix operator*(const FltMatrix& A, double x) { return Returned([&](FltMatrix& R) { R.Scale(x, A); }); }
ReturnFltMatrix operator*(double x, const FltMatrix& A) { return Returned([&](FltMatrix& R) { R.Scale(x, A); }); }

ReturnFltMatrix operator/(const FltMatrix& A, double x)
{
    // Dividing once and multiplying rounds twice, so the last bit can differ from operator/=,
    // which divides each element.
    const double reciprocal = 1.0 / x;
    return Returned([&](FltMatrix& R) { R.Scale(reciprocal, A); });
}

ReturnFltMatrix operator+(const FltMatrix& A, const FltMatrix& B) { return Returned([&](FltMatrix& R) { R.Add(A, B); }); }
ReturnFltMatrix operator-(const FltMatrix& A, const FltMatrix& B) { return Returned([&](FltMatrix& R) { R.Sub(A, B); }); }
ReturnFltMatrix operator*(const FltMatrix& A, const FltMatrix& B) { return Returned([&](FltMatrix& R) { R.Mult(A, B); }); }
ReturnFltMatrix Copy(const FltMatrix& A) { return Returned([&](FltMatrix& R) { R = A; }); }

// --- free helpers ---

double RandomNormal()
{
    // The second value of a pair waits here for the next call. The state is shared by all callers,
    // and calling srand does not discard a waiting value.
    static bool cached = false;
    static double next = 0.0;
    if (cached) {
        cached = false;
        return next;
    }
    const double deviate = KPolarNormal([] { return std::rand(); }, RAND_MAX, &next);
    cached = true;
    return deviate;
}

double Pythag(double a, double b)
{
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    // Factoring out the larger magnitude keeps the squares from overflowing: 3 and 4 give 4 *
    // sqrt(1 + 0.5625) = 5.
    if (absA > absB)
        return absA * std::sqrt(1.0 + (absB / absA) * (absB / absA));
    if (b == 0.0)
        return 0.0;
    return absB * std::sqrt(1.0 + (absA / absB) * (absA / absB));
}
