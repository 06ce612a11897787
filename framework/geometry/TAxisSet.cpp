/*
 * Builds sets of axes and reduces them to one least-squares point or one mean axis. NewAxis is the
 * factory handed to the base set, so the elements are TAxis objects, as the casts in GetAxis
 * require. MeanAxis takes its point from CommonPoint and its direction from the axes themselves.
 */
#include "geometry/TAxisSet.h"

#include "geometry/PointMath.h"

namespace {

FltMatrix* NewAxis()
{
    return new TAxis;
}

constexpr int kW = 3;

}

TAxisSet::TAxisSet(int count)
    : VectorArraySet(count, NewAxis)
{
}

int TAxisSet::CommonPoint(Vector& out) const
{
    const int count = GetNumberOfMatrices();
    int k = 0;
    for (int i = 0; i < count; ++i)
        if (GetAxis(i)(kW, 1) != 0.0)
            ++k;
    if (k == 0) {
        out = Vector(0.0, 0.0, 0.0, 1.0);
        return 0;
    }

    // c - t_m d_m = p_m for every usable axis m: the point c and one parameter per axis.
    FltMatrix A;
    // Three rows per usable axis against c plus k parameters: two axes give a 6 x 5 system.
    A.Zeros(3 * k, k + 3);
    FltMatrix b(3 * k, 1);
    int m = 0;
    for (int i = 0; i < count; ++i) {
        const TAxis& axis = GetAxis(i);
        if (axis(kW, 1) == 0.0)
            continue;
        for (int r = 0; r < 3; ++r) {
            A(3 * m + r, r) = 1.0;
            // Each axis has a parameter column of its own; m counts the usable axes, so skipped
            // ones leave no empty rows. For m = 1 this fills rows 3 to 5 of column 4.
            A(3 * m + r, 3 + m) = -axis(r, 0);
            b[3 * m + r] = axis(r, 1);
        }
        ++m;
    }
    FltMatrix x;
    const int solved = FltMatrix::LeftDivide(A, b, x, 0.0);
    out = Vector(x[0], x[1], x[2], 1.0);
    return solved;
}

TAxis TAxisSet::MeanAxis() const
{
    Vector c;
    CommonPoint(c);
    Vector sum(0.0, 0.0, 0.0, 0.0);
    // Every axis adds its direction, also one that CommonPoint leaves out for its weight of 0.
    for (int i = 0; i < GetNumberOfMatrices(); ++i)
        for (int r = 0; r < 3; ++r)
            sum[r] += GetAxis(i)(r, 0);
    return TAxis(sum, c);
}
