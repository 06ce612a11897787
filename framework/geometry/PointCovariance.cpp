/*
 * Sums products of point coordinates, column by column, into 3 x 3 matrices. Both functions pass
 * each column through Centred and clear their output before reading the points, so the output must
 * not be one of the inputs.
 */
#include "geometry/PointCovariance.h"

namespace {

constexpr int kW = 3;

bool Centres(const VectorArray& m)
{
    return m[0] != 0.0 || m[1] != 0.0 || m[2] != 0.0;
}

// x, y and z of column k of P, less m for a point when m centres.
void Centred(const VectorArray& P, int k, const VectorArray& m, bool centre, double* to)
{
    const bool shift = centre && P(kW, k) != 0.0;
    for (int r = 0; r < 3; ++r)
        to[r] = shift ? P(r, k) - m[r] : P(r, k);
}

}

void PointCovariance(const VectorArray& P, const VectorArray& m, FltMatrix& C)
{
    C.Zeros(3, 3);
    const int n = P.GetNumberOfPoints();
    if (n == 0)
        return;
    const bool centre = Centres(m);
    for (int k = 0; k < n; ++k) {
        double p[3];
        Centred(P, k, m, centre, p);
        // The matrix is symmetric, so only the lower triangle is summed and then mirrored. For x
        // values 1 and 3 about mean 2, C(0, 0) is (1 + 1) / 2 = 1.
        for (int j = 0; j < 3; ++j)
            for (int i = j; i < 3; ++i)
                C(i, j) += p[i] * p[j];
    }
    C(0, 1) = C(1, 0);
    C(0, 2) = C(2, 0);
    C(1, 2) = C(2, 1);
    C /= static_cast<double>(n);
}

void PointCrossCovariance(const VectorArray& A, const VectorArray& ma, const VectorArray& B, const VectorArray& mb,
                          FltMatrix& H)
{
    H.Zeros(3, 3);
    const bool centreA = Centres(ma);
    const bool centreB = Centres(mb);
    for (int k = 0; k < A.GetNumberOfPoints(); ++k) {
        double a[3];
        double b[3];
        Centred(A, k, ma, centreA, a);
        Centred(B, k, mb, centreB, b);
        // Rows follow A and columns follow B; exchanging the two arrays transposes H.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                H(i, j) += a[i] * b[j];
    }
}
