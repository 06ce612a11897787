#ifndef INTMATRIX_H
#define INTMATRIX_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>

class FltMatrix;

// A matrix of 32-bit integers for index lists, ranges and selections, stored column by
// column like FltMatrix: element (r, c) is entry c x rows + r. Unlike FltMatrix, a size with
// a zero product keeps its counts (a 0 x 1 matrix stays 0 x 1, without an array). A plain
// value class: results come back by value and hand their array over, assignment copies.
//
// Nothing checks indexes or the agreement of operand sizes. Arithmetic wraps around on
// overflow (two's complement), so no result is undefined; a divisor must not be 0.
class IntMatrix {
public:
    IntMatrix() = default;
    // Elements are left unset; a negative count counts as 0.
    IntMatrix(int rows, int cols);
    IntMatrix(const IntMatrix& A);
    IntMatrix(IntMatrix&& A) noexcept;
    // Each element the floor of the double, saturated at the ends of the 32-bit range; NaN
    // gives 0.
    explicit IntMatrix(const FltMatrix& A);
    // Reads the bracket text notation (ReadText).
    explicit IntMatrix(std::istream& in);
    ~IntMatrix();

    IntMatrix& operator=(const IntMatrix& A);
    IntMatrix& operator=(IntMatrix&& A) noexcept;
    // As the constructor; the array is kept when the counts agree.
    IntMatrix& operator=(const FltMatrix& A);

    int GetRows() const { return rows_; }
    int GetColumns() const { return cols_; }
    int GetNumberOfElements() const { return rows_ * cols_; }

    int32_t& operator()(int r, int c) { return data_[Index(r, c)]; }
    const int32_t& operator()(int r, int c) const { return data_[Index(r, c)]; }
    // Element by storage position.
    int32_t& operator[](int i) { return data_[i]; }
    const int32_t& operator[](int i) const { return data_[i]; }
    int32_t* GetElements() { return data_.get(); }
    const int32_t* GetElements() const { return data_.get(); }

    // Same counts and elements; two empty matrices of equal counts are equal.
    bool operator==(const IntMatrix& A) const;
    bool operator!=(const IntMatrix& A) const { return !(*this == A); }
    void Swap(IntMatrix& A);

    // Rows r0..r1 and columns c0..c1, the upper limits clipped to the last row and column. A
    // matrix without elements gives a copy of itself.
    IntMatrix GetSubMatrix(int r0, int r1, int c0, int c1) const;
    // Copies M to (r0, c0); the part of M that falls outside this matrix is dropped.
    IntMatrix& SetSubMatrix(int r0, int c0, const IntMatrix& M);
    void CopyRow(int from, int to);
    void CopyColumn(int from, int to);
    void SwapRows(int a, int b);
    void SwapColumns(int a, int b);
    IntMatrix Transpose() const;
    // A vector (one row or one column) becomes the square matrix with it on the diagonal, the
    // empty vector the 0 x 0 matrix; any other matrix gives the column of its diagonal.
    IntMatrix Diag() const;

    IntMatrix Abs() const;
    IntMatrix Square() const;
    IntMatrix ElemMult(const IntMatrix& B) const;
    // A 1 x cols row; a matrix without rows gives the 0 x 0 matrix.
    IntMatrix ColumnSum() const;
    IntMatrix ColumnMax() const;
    IntMatrix ColumnMin() const;

    IntMatrix& operator+=(const IntMatrix& B);
    IntMatrix& operator-=(const IntMatrix& B);
    IntMatrix& operator*=(int32_t k);
    // Integer division, truncating towards 0.
    IntMatrix& operator/=(int32_t k);
    IntMatrix& operator*=(const IntMatrix& B);

    // start, start + step, ... as a column, the end included when it lies on the grid; a step
    // of 0, or an end more than one step behind the start, gives the 0 x 1 matrix.
    static IntMatrix Range(int32_t start, int32_t step, int32_t end);
    // A copy, shape kept, with its elements in ascending storage order (heap sort).
    static IntMatrix HeapSort(const IntMatrix& A);

    // The bracket notation: elements separated by "," without a blank, and transposed when a
    // row would not fit in 77 characters but a column would.
    std::ostream& WriteText(std::ostream& out) const;
    // False, leaving the 0 x 0 matrix, on a malformed text; the stream then fails too.
    bool ReadText(std::istream& in);
    // "[rows cols \n" then the elements row by row, one per line, then "]".
    bool WriteSized(std::ostream& out) const;
    // The sized form back; false, with the stream failed and the 0 x 0 matrix, on malformed
    // text, negative counts or counts whose product does not fit a matrix. Nothing is
    // allocated for elements that the stream does not deliver.
    bool ReadSized(std::istream& in);

private:
    std::ptrdiff_t Index(int r, int c) const { return static_cast<std::ptrdiff_t>(c) * rows_ + r; }
    void Allocate(int rows, int cols);
    template <class F> IntMatrix Map(F f) const;
    template <class F> IntMatrix Zip(const IntMatrix& B, F f) const;
    template <class F> IntMatrix ColumnStatistic(F f) const;

    int32_t rows_ = 0;
    int32_t cols_ = 0;
    std::unique_ptr<int32_t[]> data_;
};

IntMatrix operator+(const IntMatrix& A);
IntMatrix operator-(const IntMatrix& A);
IntMatrix operator+(const IntMatrix& A, const IntMatrix& B);
IntMatrix operator-(const IntMatrix& A, const IntMatrix& B);
IntMatrix operator*(const IntMatrix& A, int32_t k);
IntMatrix operator*(int32_t k, const IntMatrix& A);
IntMatrix operator/(const IntMatrix& A, int32_t k);
// a.rows x b.cols, summing over a's columns; b needs at least as many rows.
IntMatrix operator*(const IntMatrix& A, const IntMatrix& B);

std::ostream& operator<<(std::ostream& out, const IntMatrix& A);
std::istream& operator>>(std::istream& in, IntMatrix& A);

#endif
