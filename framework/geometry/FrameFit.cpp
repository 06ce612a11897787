// Frames computed from the singular value decomposition of a 3 x 3 matrix: the principal
// axes of a covariance and the best-fit rigid transform of a cross-covariance.
#include "geometry/Frame.h"

#include "geometry/ProperRotation.h"

#include <algorithm>

namespace {

// F becomes the identity frame with the 3 x 3 block R.
void SetBlock(Frame& F, const FltMatrix& R)
{
    F = Frame();
    F.SetSubMatrix(0, 0, R);
}

}

void Frame::FromPrincipalAxes(const FltMatrix& c, const FltMatrix& M, Frame& F, FltMatrix& s, int* rank, double tol)
{
    FltMatrix U;
    FltMatrix S;
    FltMatrix V;
    FltMatrix::SingularValueDecomposition(M, U, S, V, true);
    const int r = S.RankOfDiagonal(tol);
    if (rank)
        *rank = r;
    if (U.Det3() < 0.0)
        U.NegateColumn(2);
    SetBlock(F, U);
    const int n = std::min(4, c.GetNumberOfElements());
    for (int i = 0; i < n; ++i)
        F(i, 3) = c[i];
    s.Diag(S);
}

bool Frame::FromBestFit(const FltMatrix& ta, const FltMatrix& sb, const FltMatrix& H, Frame& F, FltMatrix& s, int* rank,
                        double tol)
{
    FltMatrix U;
    FltMatrix S;
    FltMatrix V;
    const int converged = FltMatrix::SingularValueDecomposition(H, U, S, V, true);
    const int r = S.RankOfDiagonal(tol);
    if (rank)
        *rank = r;
    // A reflection, or a free third axis, turns about the axis of the smallest value.
    FltMatrix R;
    if (!ProperRotation(U, V, r <= 2 || H.Det3() < 0.0, R) || !converged)
        return false;
    SetBlock(F, R);
    for (int i = 0; i < 3; ++i)
        F(i, 3) = ta[i] - (R(i, 0) * sb[0] + R(i, 1) * sb[1] + R(i, 2) * sb[2]);
    s.Diag(S);
    return true;
}
