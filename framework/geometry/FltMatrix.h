#ifndef FLTMATRIX_H
#define FLTMATRIX_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>

class IntMatrix;
class ReturnFltMatrix;
class ReturnFltArray;

// A dense matrix of doubles, stored column by column: element (r, c) is entry c x rows + r.
// A matrix whose size has a zero product is the empty matrix, 0 x 0 without an array.
//
// Most operations come in three forms: in place (no operand), into this (the receiver takes
// the result computed from the operands, and may be one of them) and returned (a free function
// that hands its result over as a ReturnFltMatrix, whose array the receiver takes without a
// copy). Nothing checks indexes or the agreement of operand sizes, and nothing reports errors:
// both are the caller's part, as in every class of the geometry library.
class FltMatrix {
public:
    FltMatrix() = default;
    // Elements are left unset; a zero product gives the empty matrix.
    FltMatrix(int rows, int cols);
    FltMatrix(const FltMatrix& A);
    // Takes the temporary's array over; the temporary is left empty.
    FltMatrix(ReturnFltMatrix&& A);
    FltMatrix(ReturnFltArray&& A);
    // Reads the bracket text notation; a failed read leaves what ReadText leaves.
    explicit FltMatrix(std::istream& in);
    // Every element converted to double; a size with a zero product gives the empty matrix.
    explicit FltMatrix(const IntMatrix& A);
    virtual ~FltMatrix() = default;

    FltMatrix& operator=(const FltMatrix& A);
    // Exchanges arrays with the temporary, which releases the old one at the end of the
    // full expression.
    FltMatrix& operator=(ReturnFltMatrix&& A);
    FltMatrix& operator=(ReturnFltArray&& A);
    // As the constructor; the array is kept when the size agrees.
    FltMatrix& operator=(const IntMatrix& A);

    int GetNumberOfRows() const { return rows_; }
    int GetNumberOfColumns() const { return columns_; }
    int GetNumberOfElements() const { return rows_ * columns_; }

    double& operator()(int r, int c) { return elements_[Index(r, c)]; }
    const double& operator()(int r, int c) const { return elements_[Index(r, c)]; }
    // Element by storage position.
    double& operator[](int i) { return elements_[i]; }
    const double& operator[](int i) const { return elements_[i]; }
    double* GetElements() { return elements_.get(); }
    const double* GetElements() const { return elements_.get(); }

    // An unchanged size keeps the contents; any other size takes a new array with unset values.
    void Resize(int rows, int cols);
    void ResizeLike(const FltMatrix& A) { Resize(A.rows_, A.columns_); }
    void Swap(FltMatrix& A);

    // Rows r0..r1 and columns c0..c1, where r1 and c1 are clipped to the last row and column.
    ReturnFltMatrix GetSubMatrix(int r0, int r1, int c0, int c1) const;
    // Copies M to (r0, c0); the part of M that falls outside this matrix is dropped.
    void SetSubMatrix(int r0, int c0, const FltMatrix& M);
    void CopyRow(int from, int to);
    void CopyColumn(int from, int to);
    void SwapRows(int a, int b);
    void SwapColumns(int a, int b);
    void NegateRow(int i);
    void NegateColumn(int j);

    void SetAll(double x);
    void SetZero() { SetAll(0.0); }
    void Zeros(int rows, int cols);
    void Ones(int rows, int cols);
    void SetIdentity();
    void Eye(int rows, int cols);
    void SetRandn();
    void Randn(int rows, int cols);

    void Abs();
    void Abs(const FltMatrix& A);
    void Negate();
    void Negate(const FltMatrix& A);
    void Floor();
    void Floor(const FltMatrix& A);
    void Ceil();
    void Ceil(const FltMatrix& A);
    // Halves round up, also below zero: -2.5 gives -2.
    void Round();
    void Round(const FltMatrix& A);
    void Square();
    void Square(const FltMatrix& A);
    void Sqrt();
    void Sqrt(const FltMatrix& A);

    void ElemMult(const FltMatrix& A, const FltMatrix& B);
    void ElemMult(const FltMatrix& B);
    void ElemDiv(const FltMatrix& A, const FltMatrix& B);
    void ElemDiv(const FltMatrix& B);
    // Ties take A's element.
    void ElemMax(const FltMatrix& A, const FltMatrix& B);
    void ElemMin(const FltMatrix& A, const FltMatrix& B);
    // Ties take B's element.
    void ElemAbsMax(const FltMatrix& A, const FltMatrix& B);

    // Column statistics: one value per column, a 1 x cols row. The statistic is built in a new
    // array, so A may be the receiver. Mean, deviation and RMS of a matrix without rows are
    // the empty matrix; the deviation is the population one (divided by rows).
    void ColumnSum();
    void ColumnSum(const FltMatrix& A);
    void ColumnMax();
    void ColumnMax(const FltMatrix& A);
    void ColumnMin();
    void ColumnMin(const FltMatrix& A);
    void ColumnAbsMax();
    void ColumnAbsMax(const FltMatrix& A);
    void ColumnMean();
    void ColumnMean(const FltMatrix& A);
    void ColumnStdDev();
    void ColumnStdDev(const FltMatrix& A);
    void ColumnRms();
    void ColumnRms(const FltMatrix& A);

    // A vector (1 x 1 included) becomes the square matrix with it on the diagonal; any other
    // matrix gives the column of its diagonal.
    void Diag();
    void Diag(const FltMatrix& A);
    double Trace() const;
    void Transpose();
    void Transpose(const FltMatrix& A);

    FltMatrix& operator*=(double x);
    FltMatrix& operator/=(double x);
    void Scale(double x, const FltMatrix& A);

    void Add(const FltMatrix& A, const FltMatrix& B);
    void Sub(const FltMatrix& A, const FltMatrix& B);
    FltMatrix& operator+=(const FltMatrix& B);
    FltMatrix& operator-=(const FltMatrix& B);
    // The product is built in a new array, so the receiver may be either operand.
    void Mult(const FltMatrix& A, const FltMatrix& B);
    void Mult(const FltMatrix& B) { Mult(*this, B); }
    FltMatrix& operator*=(const FltMatrix& B);

    // Bitwise comparison of the elements in storage order (0.0 and -0.0 differ); the shapes
    // are not compared. Operands with different element counts are unequal.
    bool operator==(const FltMatrix& A) const;
    bool operator!=(const FltMatrix& A) const { return !(*this == A); }
    // Same shape and every difference strictly below tol.
    bool IsEqual(const FltMatrix& A, double tol) const;

    // Determinants of the leading 2 x 2 and 3 x 3 blocks (rule of Sarrus).
    double Det2() const;
    double Det3() const;
    // tol > |1 - Det3()|, strictly: false for NaN. The matrix's own row count is the stride,
    // so a 3 x 3 block and a frame both work.
    bool HasUnitDeterminant(double tol) const;

    // Singular value decomposition A = U S V'. A cut-off of 0 everywhere below means the
    // default, 1e-10 times the row count of the decomposed matrix times the largest singular
    // value; a value counts only when it is strictly above the cut-off.
    //
    // The Golub-Reinsch core, on U = A (m x n, m >= n): U becomes the left factor, w the n
    // singular values (not sorted, all >= 0) and V the n x n right factor; w and V are sized
    // when they are not already. 1 when every value converged within 30 sweeps, else 0 with
    // the factors partly transformed; 0 as well for a value that is not finite (NaN or
    // infinite elements, or an overflow).
    int SvdCore(FltMatrix& w, FltMatrix& V);
    // Sorts w descending, keeping U's (this) and V's columns with their values.
    void SortSingularValues(FltMatrix& w, FltMatrix& V);
    // Economy form for m >= n (U m x n, S n x n); the full form for m > n (U m x m, S m x n);
    // a wide matrix always gives U m x m, S m x n. V is n x n. Returns the core's flag.
    static int SingularValueDecomposition(const FltMatrix& A, FltMatrix& U, FltMatrix& S, FltMatrix& V, bool full);
    // On U: the default cut-off for the values w.
    double SingularValueTolerance(const FltMatrix& w) const;
    // On U: values at or below the cut-off become 0; count is how many stay above it. NaN is
    // neither: it stays and is not counted.
    void TruncateSingularValues(FltMatrix& w, int& count, double cutoff) const;
    // On S: rows times S(0, 0) times 1e-10, or 0 without columns.
    double DiagonalTolerance() const;
    // On S: the leading diagonal elements above the cut-off, counted up to the first that is not.
    int RankOfDiagonal(double cutoff = 0.0) const;
    // The divisions need, for A of m x n, a B of m rows (A \ B) or of n columns (B / A). For
    // a B of another size each fails before reading anything: the two forms with X return 0
    // and leave X untouched, the others deliver the empty matrix.
    //
    // X solves A X = B, least squares with the minimum norm. Returns the decomposition's flag;
    // X is computed even when it failed.
    static int LeftDivide(const FltMatrix& A, const FltMatrix& B, FltMatrix& X, double cutoff);
    // This becomes A \ B, or the empty matrix when the decomposition failed.
    void LeftDivide(const FltMatrix& A, const FltMatrix& B);
    // This (A) is replaced by A \ B, or by the empty matrix when the decomposition failed.
    void LeftDivide(const FltMatrix& B);
    // On B: X solves X A = B, least squares with the minimum norm. 1, or 0 with X untouched
    // when the decomposition failed.
    int RightDivide(const FltMatrix& A, FltMatrix& X, double cutoff) const;
    // This becomes B / A, or the empty matrix when the decomposition failed.
    void RightDivide(const FltMatrix& B, const FltMatrix& A);
    // This (B) is replaced by B / A, or by the empty matrix when the decomposition failed.
    void RightDivide(const FltMatrix& A);
    // The number of singular values above the cut-off; 0 without columns or when the
    // decomposition failed.
    int Rank(double cutoff = 0.0) const;
    // The Euclidean length of a vector, the largest singular value of any other matrix; NaN
    // when the decomposition failed.
    double Norm2() const;

    // One Level 4 MAT-file record: header, name and elements, little-endian. Returns 1.
    int WriteMatFile(FILE* file, const char* name) const;
    // Reads one record; *name receives a new array (the caller releases it with delete[]),
    // after any array it held was released. 1 on success; 0 on a short or malformed record,
    // which leaves the matrix empty (or unchanged when not even the header was read).
    int ReadMatFile(FILE* file, char** name);

    // The bracket text notation.
    std::ostream& WriteText(std::ostream& out) const;
    bool ReadText(std::istream& in);

protected:
    // Moves A's sizes and array into this empty matrix and leaves A empty.
    void TakeOver(FltMatrix& A);

private:
    std::ptrdiff_t Index(int r, int c) const { return static_cast<std::ptrdiff_t>(c) * rows_ + r; }
    void Allocate(int rows, int cols);
    template <class F> void Map(const FltMatrix& A, F f);
    template <class F> void Zip(const FltMatrix& A, const FltMatrix& B, F f);
    template <class F> void ColumnStatistic(const FltMatrix& A, F f);

    int32_t rows_ = 0;
    int32_t columns_ = 0;
    std::unique_ptr<double[]> elements_;
};

// The type in which every returned form hands its result out. Built from the producing
// operation's local matrix, it takes the local's array over and leaves the local empty; a
// FltMatrix built or assigned from it takes the array in turn. Any other use reads it as an
// ordinary matrix.
class ReturnFltMatrix : public FltMatrix {
public:
    explicit ReturnFltMatrix(FltMatrix& local) { TakeOver(local); }
    ReturnFltMatrix(ReturnFltMatrix&& other) { TakeOver(other); }
};

ReturnFltMatrix Zeros(int rows, int cols);
ReturnFltMatrix Ones(int rows, int cols);
ReturnFltMatrix Eye(int rows, int cols);
ReturnFltMatrix Randn(int rows, int cols);

ReturnFltMatrix Abs(const FltMatrix& A);
ReturnFltMatrix operator-(const FltMatrix& A);
ReturnFltMatrix Floor(const FltMatrix& A);
ReturnFltMatrix Ceil(const FltMatrix& A);
ReturnFltMatrix Round(const FltMatrix& A);
ReturnFltMatrix Square(const FltMatrix& A);
ReturnFltMatrix Sqrt(const FltMatrix& A);
ReturnFltMatrix ElemMult(const FltMatrix& A, const FltMatrix& B);
ReturnFltMatrix ElemDiv(const FltMatrix& A, const FltMatrix& B);

ReturnFltMatrix ColumnSum(const FltMatrix& A);
ReturnFltMatrix ColumnMax(const FltMatrix& A);
ReturnFltMatrix ColumnMin(const FltMatrix& A);
ReturnFltMatrix ColumnAbsMax(const FltMatrix& A);
ReturnFltMatrix ColumnMean(const FltMatrix& A);
ReturnFltMatrix ColumnStdDev(const FltMatrix& A);
ReturnFltMatrix ColumnRms(const FltMatrix& A);

ReturnFltMatrix Diag(const FltMatrix& A);
ReturnFltMatrix Transpose(const FltMatrix& A);

ReturnFltMatrix operator*(const FltMatrix& A, double x);
ReturnFltMatrix operator*(double x, const FltMatrix& A);
// Multiplies by the reciprocal, computed once: may differ in the last bit from /=.
ReturnFltMatrix operator/(const FltMatrix& A, double x);
ReturnFltMatrix operator+(const FltMatrix& A, const FltMatrix& B);
ReturnFltMatrix operator-(const FltMatrix& A, const FltMatrix& B);
ReturnFltMatrix operator*(const FltMatrix& A, const FltMatrix& B);
ReturnFltMatrix Copy(const FltMatrix& A);

// A \ B and B / A with the default cut-off; the empty matrix when the decomposition failed
// (RightDivide) or the sizes do not fit (both); LeftDivide computes from a failed one.
ReturnFltMatrix LeftDivide(const FltMatrix& A, const FltMatrix& B);
ReturnFltMatrix RightDivide(const FltMatrix& B, const FltMatrix& A);
// The Moore-Penrose pseudo-inverse (n x m for an m x n A); rank receives the number of
// singular values above the cut-off.
ReturnFltMatrix PseudoInverse(const FltMatrix& A, int& rank, double cutoff = 0.0);
ReturnFltMatrix PseudoInverse(const FltMatrix& A, double cutoff = 0.0);
// The pseudo-inverse of a diagonal S (n x m for an m x n S); a zero cut-off means S's row
// count times 1e-10 times its largest diagonal element. A NaN on the diagonal stays NaN.
ReturnFltMatrix PseudoInverseOfDiagonal(const FltMatrix& S, int& rank, double cutoff = 0.0);
ReturnFltMatrix PseudoInverseOfDiagonal(const FltMatrix& S, double cutoff = 0.0);
// X = V diag(1/w) U' B and X = B V diag(1/w) U', a value of 0 contributing nothing.
void SvdSolveLeft(const FltMatrix& U, const FltMatrix& w, const FltMatrix& V, const FltMatrix& B, FltMatrix& X);
void SvdSolveRight(const FltMatrix& B, const FltMatrix& U, const FltMatrix& w, const FltMatrix& V, FltMatrix& X);

std::ostream& operator<<(std::ostream& out, const FltMatrix& A);
std::istream& operator>>(std::istream& in, FltMatrix& A);

// One standard normal deviate (polar method on the C library's rand(), which nothing here
// seeds). The second deviate of each pair is kept for the next call, in one process-wide
// cache: not for use from two threads at once.
double RandomNormal();

// sqrt(a^2 + b^2) without overflow in the squares.
double Pythag(double a, double b);

// Whether |a + b| 1e-10 >= |a - b|: equal to about ten significant digits.
bool IsRelativelyEqual(double a, double b);

#endif
