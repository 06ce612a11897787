// Determinants, the singular value decomposition and what is built on it: least-squares
// division, pseudo-inverse, rank and 2-norm.
#include "geometry/FltMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double kRelativeTolerance = 1e-10;
constexpr int kMaxSweeps = 30;
// Below this, the reciprocal of a Householder part's scale, which the accumulations divide by,
// comes near overflow.
constexpr double kSafeMinimum = std::numeric_limits<double>::min() / std::numeric_limits<double>::epsilon();

// A work array on the stack for the small matrices that geometry works with all the time.
class WorkArray {
public:
    explicit WorkArray(int n)
    {
        if (n > kLocal) {
            heap_.reset(new double[n]);
            data_ = heap_.get();
        }
    }

    double& operator[](int i) { return data_[i]; }

private:
    static constexpr int kLocal = 16;
    double local_[kLocal];
    double* data_ = local_;
    std::unique_ptr<double[]> heap_;
};

// g with the sign of f, as the shift of the QR sweep needs it.
double WithSignOf(double g, double f)
{
    return f >= 0.0 ? std::fabs(g) : -std::fabs(g);
}

// U becomes the n x n matrix holding A in its top rows when A is wide (the extra zero rows
// only add zero singular values), else a copy of A.
void PaddedCopy(const FltMatrix& A, FltMatrix& U)
{
    const int m = A.GetNumberOfRows();
    const int n = A.GetNumberOfColumns();
    if (m >= n) {
        U = A;
        return;
    }
    U.Zeros(n, n);
    U.SetSubMatrix(0, 0, A);
}

// The sorted decomposition of A: U (padded when A is wide), w and V. Returns the core's flag.
int Decompose(const FltMatrix& A, FltMatrix& U, FltMatrix& w, FltMatrix& V)
{
    PaddedCopy(A, U);
    const int flag = U.SvdCore(w, V);
    U.SortSingularValues(w, V);
    return flag;
}

double Largest(const FltMatrix& w)
{
    double largest = 0.0;
    for (int i = 0; i < w.GetNumberOfElements(); ++i)
        largest = std::max(largest, w[i]);
    return largest;
}

// The top m rows of U, when it was padded for a wide matrix of m rows.
void KeepTopRows(FltMatrix& U, int m)
{
    if (m < U.GetNumberOfRows())
        U = U.GetSubMatrix(0, m - 1, 0, U.GetNumberOfColumns() - 1);
}

// The factors the divisions solve with: the sorted decomposition of A with the values at or
// below the cut-off set to 0, and U cut back to A's rows. Returns the core's flag.
int SolvingFactors(const FltMatrix& A, double cutoff, FltMatrix& U, FltMatrix& w, FltMatrix& V)
{
    const int flag = Decompose(A, U, w, V);
    int count;
    U.TruncateSingularValues(w, count, cutoff);
    KeepTopRows(U, A.GetNumberOfRows());
    return flag;
}

}

bool IsRelativelyEqual(double a, double b)
{
    return std::fabs(a + b) * kRelativeTolerance >= std::fabs(a - b);
}

// --- determinants ---

double FltMatrix::Det2() const
{
    const FltMatrix& a = *this;
    return a(1, 1) * a(0, 0) - a(1, 0) * a(0, 1);
}

double FltMatrix::Det3() const
{
    const FltMatrix& a = *this;
    return a(1, 1) * a(0, 0) * a(2, 2) + a(2, 0) * (a(0, 1) * a(1, 2)) + a(2, 1) * (a(1, 0) * a(0, 2))
         - a(2, 0) * (a(1, 1) * a(0, 2)) - a(2, 1) * (a(0, 0) * a(1, 2)) - a(2, 2) * (a(0, 1) * a(1, 0));
}

bool FltMatrix::HasUnitDeterminant(double tol) const
{
    return tol > std::fabs(1.0 - Det3());
}

// --- the decomposition ---

int FltMatrix::SvdCore(FltMatrix& w, FltMatrix& V)
{
    const int m = rows_;
    const int n = columns_;
    if (w.GetNumberOfElements() != n)
        w.Resize(n, 1);
    V.Resize(n, n);
    if (n == 0)
        return 1;

    FltMatrix& U = *this;
    double* const wv = w.GetElements();
    WorkArray rv(n);
    // x is negligible against the norm when adding it leaves the norm unchanged to about ten
    // digits.
    double anorm = 0.0;
    const auto negligible = [&anorm](double x) { return IsRelativelyEqual(anorm + std::fabs(x), anorm); };
    // A part of a column or row is taken as zero when its scale is so small that dividing by
    // it would overflow, and it is negligible against the matrix: such residues (a rotation
    // written with elements near 1e-304 leaves subnormal ones) otherwise fill V and U with
    // infinities while the decomposition reports success.
    double largest = 0.0;
    for (int i = 0; i < m * n; ++i)
        largest = std::max(largest, std::fabs(elements_[i]));
    const auto vanishing = [largest](double scale) {
        return scale < kSafeMinimum && scale <= largest * std::numeric_limits<double>::epsilon();
    };

    // 1. Householder reduction to bidiagonal form.
    double g = 0.0;
    double scale = 0.0;
    int l = 0;
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        rv[i] = scale * g;
        g = 0.0;
        scale = 0.0;
        if (i < m) {
            double* const ui = &U(0, i);
            for (int k = i; k < m; ++k)
                scale += std::fabs(ui[k]);
            if (vanishing(scale)) {
                for (int k = i; k < m; ++k)
                    ui[k] = 0.0;
                scale = 0.0;
            }
            if (scale != 0.0) {
                double s = 0.0;
                for (int k = i; k < m; ++k) {
                    ui[k] /= scale;
                    s += ui[k] * ui[k];
                }
                const double f = ui[i];
                g = f > 0.0 ? -std::sqrt(s) : std::sqrt(s);
                const double h = f * g - s;
                ui[i] = f - g;
                for (int j = l; j < n; ++j) {
                    double* const uj = &U(0, j);
                    double sum = 0.0;
                    for (int k = i; k < m; ++k)
                        sum += ui[k] * uj[k];
                    const double factor = sum / h;
                    for (int k = i; k < m; ++k)
                        uj[k] += factor * ui[k];
                }
                for (int k = i; k < m; ++k)
                    ui[k] *= scale;
            }
        }
        wv[i] = scale * g;
        g = 0.0;
        scale = 0.0;
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k)
                scale += std::fabs(U(i, k));
            if (vanishing(scale)) {
                for (int k = l; k < n; ++k)
                    U(i, k) = 0.0;
                scale = 0.0;
            }
            if (scale != 0.0) {
                double s = 0.0;
                for (int k = l; k < n; ++k) {
                    U(i, k) /= scale;
                    s += U(i, k) * U(i, k);
                }
                const double f = U(i, l);
                g = f > 0.0 ? -std::sqrt(s) : std::sqrt(s);
                const double h = f * g - s;
                U(i, l) = f - g;
                for (int k = l; k < n; ++k)
                    rv[k] = U(i, k) / h;
                for (int j = l; j < m; ++j) {
                    double sum = 0.0;
                    for (int k = l; k < n; ++k)
                        sum += U(j, k) * U(i, k);
                    for (int k = l; k < n; ++k)
                        U(j, k) += sum * rv[k];
                }
                for (int k = l; k < n; ++k)
                    U(i, k) *= scale;
            }
        }
        anorm = std::max(anorm, std::fabs(wv[i]) + std::fabs(rv[i]));
    }

    // 2. Accumulation of the right-hand transformations.
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != 0.0) {
                for (int j = l; j < n; ++j)
                    V(j, i) = (U(i, j) / U(i, l)) / g;
                for (int j = l; j < n; ++j) {
                    double s = 0.0;
                    for (int k = l; k < n; ++k)
                        s += U(i, k) * V(k, j);
                    for (int k = l; k < n; ++k)
                        V(k, j) += s * V(k, i);
                }
            }
            for (int j = l; j < n; ++j) {
                V(i, j) = 0.0;
                V(j, i) = 0.0;
            }
        }
        V(i, i) = 1.0;
        g = rv[i];
        l = i;
    }

    // 3. Accumulation of the left-hand transformations.
    for (int i = n - 1; i >= 0; --i) {
        l = i + 1;
        g = wv[i];
        double* const ui = &U(0, i);
        for (int j = l; j < n; ++j)
            U(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                double* const uj = &U(0, j);
                double s = 0.0;
                for (int k = l; k < m; ++k)
                    s += ui[k] * uj[k];
                const double f = (s / ui[i]) * g;
                for (int k = i; k < m; ++k)
                    uj[k] += f * ui[k];
            }
            for (int j = i; j < m; ++j)
                ui[j] *= g;
        } else {
            for (int j = i; j < m; ++j)
                ui[j] = 0.0;
        }
        ui[i] += 1.0;
    }

    // Rotation of columns a and b of M by (c, s), over all rows.
    const auto rotate = [](FltMatrix& M, int a, int b, double c, double s) {
        double* const pa = &M(0, a);
        double* const pb = &M(0, b);
        for (int r = 0; r < M.GetNumberOfRows(); ++r) {
            const double p = pa[r];
            const double q = pb[r];
            pa[r] = p * c + q * s;
            pb[r] = q * c - p * s;
        }
    };

    // 4. Diagonalisation of the bidiagonal form by implicitly shifted QR sweeps.
    for (int k = n - 1; k >= 0; --k) {
        for (int its = 1;; ++its) {
            bool cancel = true;
            for (l = k; l >= 0; --l) {
                // rv[0] is 0, so the search ends by l = 0; a norm that is not finite must
                // not make it read w[-1].
                if (l == 0 || negligible(rv[l])) {
                    cancel = false;
                    break;
                }
                if (negligible(wv[l - 1]))
                    break;
            }
            if (cancel) {
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * rv[i];
                    rv[i] = c * rv[i];
                    if (negligible(f))
                        break;
                    g = wv[i];
                    double h = Pythag(f, g);
                    wv[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    rotate(U, l - 1, i, c, s);
                }
            }
            double z = wv[k];
            if (l == k) {
                if (z < 0.0) {
                    wv[k] = -z;
                    V.NegateColumn(k);
                }
                // A value that is not finite (from NaN or infinite elements, or an overflow)
                // is no singular value of the matrix: fail rather than hand it on as one.
                if (!std::isfinite(wv[k]))
                    return 0;
                break;
            }
            if (its == kMaxSweeps)
                return 0;

            double x = wv[l];
            double y = wv[k - 1];
            g = rv[k - 1];
            double h = rv[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;

            double c = 1.0;
            double s = 1.0;
            for (int j = l; j <= k - 1; ++j) {
                const int i = j + 1;
                g = rv[i];
                y = wv[i];
                h = s * g;
                g = c * g;
                z = Pythag(f, h);
                rv[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                rotate(V, j, i, c, s);
                z = Pythag(f, h);
                wv[j] = z;
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                rotate(U, j, i, c, s);
            }
            rv[l] = 0.0;
            rv[k] = f;
            wv[k] = x;
        }
    }
    return 1;
}

void FltMatrix::SortSingularValues(FltMatrix& w, FltMatrix& V)
{
    const int n = w.GetNumberOfElements();
    for (int i = 0; i < n - 1; ++i) {
        int largest = i;
        for (int j = i + 1; j < n; ++j)
            if (w[j] > w[largest])
                largest = j;
        if (largest != i) {
            std::swap(w[i], w[largest]);
            SwapColumns(i, largest);
            V.SwapColumns(i, largest);
        }
    }
}

int FltMatrix::SingularValueDecomposition(const FltMatrix& A, FltMatrix& U, FltMatrix& S, FltMatrix& V, bool full)
{
    const int m = A.rows_;
    const int n = A.columns_;
    if (full && m > n) {
        // The transpose is wide: its left factor is the square m x m one wanted here.
        FltMatrix At;
        At.Transpose(A);
        const int flag = SingularValueDecomposition(At, V, S, U, false);
        S.Transpose();
        return flag;
    }

    FltMatrix u;
    FltMatrix w;
    FltMatrix v;
    const int flag = Decompose(A, u, w, v);
    if (m < n)
        u = u.GetSubMatrix(0, m - 1, 0, m - 1);
    FltMatrix s;
    s.Zeros(u.columns_, n);
    const int diagonal = std::min(s.rows_, s.columns_);
    for (int i = 0; i < diagonal; ++i)
        s(i, i) = w[i];
    U.Swap(u);
    S.Swap(s);
    V.Swap(v);
    return flag;
}

double FltMatrix::SingularValueTolerance(const FltMatrix& w) const
{
    return Largest(w) * rows_ * kRelativeTolerance;
}

void FltMatrix::TruncateSingularValues(FltMatrix& w, int& count, double cutoff) const
{
    if (cutoff == 0.0)
        cutoff = SingularValueTolerance(w);
    count = 0;
    for (int i = 0; i < w.GetNumberOfElements(); ++i) {
        // NaN is neither above nor below: it stays, to reach what is solved with it.
        if (w[i] > cutoff)
            ++count;
        else if (w[i] <= cutoff)
            w[i] = 0.0;
    }
}

double FltMatrix::DiagonalTolerance() const
{
    if (columns_ == 0)
        return 0.0;
    return rows_ * (*this)(0, 0) * kRelativeTolerance;
}

int FltMatrix::RankOfDiagonal(double cutoff) const
{
    if (cutoff == 0.0)
        cutoff = DiagonalTolerance();
    const int n = std::min(rows_, columns_);
    int rank = 0;
    while (rank < n && (*this)(rank, rank) > cutoff)
        ++rank;
    return rank;
}

// --- solvers ---

// X gets a row per row of V: n for a decomposition, and U's rows when the right division
// below exchanges the factors.
void SvdSolveLeft(const FltMatrix& U, const FltMatrix& w, const FltMatrix& V, const FltMatrix& B, FltMatrix& X)
{
    const int r = U.GetNumberOfRows();
    const int n = U.GetNumberOfColumns();
    const int k = B.GetNumberOfColumns();
    const int rows = V.GetNumberOfRows();
    FltMatrix result(rows, k);
    WorkArray t(n);
    for (int c = 0; c < k; ++c) {
        const double* const b = &B(0, c);
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            if (w[i] != 0.0) {
                const double* const u = &U(0, i);
                for (int j = 0; j < r; ++j)
                    s += u[j] * b[j];
                s /= w[i];
            }
            t[i] = s;
        }
        for (int i = 0; i < rows; ++i) {
            double s = 0.0;
            for (int j = 0; j < n; ++j)
                s += V(i, j) * t[j];
            result(i, c) = s;
        }
    }
    X.Swap(result);
}

// B V diag(1/w) U' is the transpose of U diag(1/w) V' B', the same sums in the same order.
void SvdSolveRight(const FltMatrix& B, const FltMatrix& U, const FltMatrix& w, const FltMatrix& V, FltMatrix& X)
{
    FltMatrix result;
    SvdSolveLeft(V, w, U, Transpose(B), result);
    X.Transpose(result);
}

// The solvers read a row of B per row of A (a column per column of A from the right): a B
// of another size fails before anything is read. The forms built on these two fail with them.
int FltMatrix::LeftDivide(const FltMatrix& A, const FltMatrix& B, FltMatrix& X, double cutoff)
{
    if (B.rows_ != A.rows_)
        return 0;
    FltMatrix U;
    FltMatrix w;
    FltMatrix V;
    const int flag = SolvingFactors(A, cutoff, U, w, V);
    SvdSolveLeft(U, w, V, B, X);
    return flag;
}

int FltMatrix::RightDivide(const FltMatrix& A, FltMatrix& X, double cutoff) const
{
    if (columns_ != A.columns_)
        return 0;
    FltMatrix U;
    FltMatrix w;
    FltMatrix V;
    if (!SolvingFactors(A, cutoff, U, w, V))
        return 0;
    SvdSolveRight(*this, U, w, V, X);
    return 1;
}

void FltMatrix::RightDivide(const FltMatrix& B, const FltMatrix& A)
{
    FltMatrix X;
    B.RightDivide(A, X, 0.0);
    Swap(X);
}

void FltMatrix::RightDivide(const FltMatrix& A)
{
    RightDivide(*this, A);
}

// A \ B as (B' / A')'.
void FltMatrix::LeftDivide(const FltMatrix& A, const FltMatrix& B)
{
    FltMatrix Bt;
    Bt.Transpose(B);
    FltMatrix At;
    At.Transpose(A);
    RightDivide(Bt, At);
    Transpose();
}

void FltMatrix::LeftDivide(const FltMatrix& B)
{
    LeftDivide(*this, B);
}

ReturnFltMatrix LeftDivide(const FltMatrix& A, const FltMatrix& B)
{
    FltMatrix X;
    FltMatrix::LeftDivide(A, B, X, 0.0);
    return ReturnFltMatrix(X);
}

ReturnFltMatrix RightDivide(const FltMatrix& B, const FltMatrix& A)
{
    FltMatrix X;
    X.RightDivide(B, A);
    return ReturnFltMatrix(X);
}

// --- pseudo-inverse, rank and norm ---

ReturnFltMatrix PseudoInverseOfDiagonal(const FltMatrix& S, int& rank, double cutoff)
{
    rank = 0;
    const int n = std::min(S.GetNumberOfRows(), S.GetNumberOfColumns());
    if (cutoff == 0.0) {
        double largest = 0.0;
        for (int i = 0; i < n; ++i)
            largest = std::max(largest, S(i, i));
        cutoff = S.GetNumberOfRows() * kRelativeTolerance * largest;
    }
    FltMatrix result(S);
    for (int i = 0; i < n; ++i) {
        if (S(i, i) > cutoff) {
            result(i, i) = 1.0 / S(i, i);
            ++rank;
        } else if (S(i, i) <= cutoff) {
            result(i, i) = 0.0;
        }
    }
    if (result.GetNumberOfRows() != result.GetNumberOfColumns())
        result.Transpose();
    return ReturnFltMatrix(result);
}

ReturnFltMatrix PseudoInverseOfDiagonal(const FltMatrix& S, double cutoff)
{
    int rank;
    return PseudoInverseOfDiagonal(S, rank, cutoff);
}

ReturnFltMatrix PseudoInverse(const FltMatrix& A, int& rank, double cutoff)
{
    FltMatrix U;
    FltMatrix S;
    FltMatrix V;
    FltMatrix::SingularValueDecomposition(A, U, S, V, true);
    const FltMatrix inverse = PseudoInverseOfDiagonal(S, rank, cutoff);
    U.Transpose();
    FltMatrix result = V * inverse * U;
    return ReturnFltMatrix(result);
}

ReturnFltMatrix PseudoInverse(const FltMatrix& A, double cutoff)
{
    int rank;
    return PseudoInverse(A, rank, cutoff);
}

int FltMatrix::Rank(double cutoff) const
{
    if (columns_ == 0)
        return 0;
    FltMatrix U;
    FltMatrix w;
    FltMatrix V;
    PaddedCopy(*this, U);
    if (!U.SvdCore(w, V))
        return 0;
    U.SortSingularValues(w, V);
    if (cutoff == 0.0)
        cutoff = U.SingularValueTolerance(w);
    int rank = 0;
    for (int i = 0; i < w.GetNumberOfElements(); ++i)
        if (w[i] > cutoff)
            ++rank;
    return rank;
}

double FltMatrix::Norm2() const
{
    if (rows_ == 1 || columns_ == 1) {
        double s = 0.0;
        for (int i = 0; i < GetNumberOfElements(); ++i)
            s += elements_[i] * elements_[i];
        return std::sqrt(s);
    }
    FltMatrix U;
    FltMatrix S;
    FltMatrix V;
    // The values of a failed decomposition are not the matrix's, and a NaN among them would
    // lose to 0 below.
    if (!SingularValueDecomposition(*this, U, S, V, true))
        return std::numeric_limits<double>::quiet_NaN();
    const int n = std::min(S.rows_, S.columns_);
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, S(i, i));
    return largest;
}
