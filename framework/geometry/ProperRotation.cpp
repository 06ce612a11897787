/*
 * Combines two orthogonal factors into a rotation and checks the result; sign corrections stay in
 * the caller's U and V.
 */
#include "geometry/ProperRotation.h"

#include <cmath>

namespace {

constexpr double kRotationTolerance = 1e-5;

double Determinant(const FltMatrix& m)
{
    return m.GetNumberOfRows() == 2 ? m.Det2() : m.Det3();
}

}

bool ProperRotation(FltMatrix& U, FltMatrix& V, bool correct, FltMatrix& R)
{
    const int last = U.GetNumberOfColumns() - 1;
    if (correct) {
        if (Determinant(U) < 0.0)
            U.NegateColumn(last);
        if (Determinant(V) < 0.0)
            V.NegateColumn(last);
    }
    R.Mult(U, Transpose(V));
    // A reflection has determinant -1, which misses by 2 and is refused.
    return std::fabs(Determinant(R) - 1.0) <= kRotationTolerance;
}
