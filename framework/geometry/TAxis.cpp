#include "geometry/TAxis.h"

#include "geometry/PointMath.h"

#include <cmath>

namespace {

constexpr int kW = 3;

// column = a - s d in x, y and z.
void Subtract(const double* a, double s, const double* d, double* to)
{
    for (int r = 0; r < 3; ++r)
        to[r] = a[r] - s * d[r];
}

// The part of v normal to d, in x, y and z; its length.
double NormalPart(const double* v, const double* d, double* to)
{
    Subtract(v, PointDot(v, d), d, to);
    return PointLength(to);
}

// Foot parameter and direction of the common perpendicular of the lines (pA, dA), (pB, dB).
double Perpendicular(const double* dA, const double* pA, const double* dB, const double* pB, double tol, double* dir)
{
    double n[3];
    PointCross(dA, dB, n);
    const double h = PointLength(n);
    const double v[3] = {pB[0] - pA[0], pB[1] - pA[1], pB[2] - pA[2]};
    if (h > tol) {
        const double bb = PointDot(dB, dB);
        const double ab = PointDot(dA, dB);
        const double w[3] = {dA[0] * bb - dB[0] * ab, dA[1] * bb - dB[1] * ab, dA[2] * bb - dB[2] * ab};
        const double sign = PointDot(v, n) >= 0.0 ? 1.0 : -1.0;
        for (int r = 0; r < 3; ++r)
            dir[r] = sign * n[r] / h;
        return PointDot(v, w) / h / h;
    }
    // Parallel: towards b's point, else (coincident lines) any direction normal to them.
    static const double kX[3] = {1.0, 0.0, 0.0};
    static const double kY[3] = {0.0, 1.0, 0.0};
    double length = NormalPart(v, dA, dir);
    if (length == 0.0)
        length = NormalPart(kX, dA, dir);
    if (length == 0.0)
        length = NormalPart(kY, dA, dir);
    if (length > 0.0)
        for (int r = 0; r < 3; ++r)
            dir[r] /= length;
    return 0.0;
}

}

TAxis::TAxis()
    : VectorArray(2, 1.0)
{
    TAxis& a = *this;
    a(2, 0) = 1.0;
    a(kW, 0) = 0.0;
}

TAxis::TAxis(const FltMatrix& d, const FltMatrix& p)
    : VectorArray(2, 1.0)
{
    TAxis& a = *this;
    a(kW, 0) = 0.0;
    for (int r = 0; r < 4 && r < d.GetNumberOfRows(); ++r)
        a(r, 0) = d(r, 0);
    for (int r = 0; r < 4 && r < p.GetNumberOfRows(); ++r)
        a(r, 1) = p(r, 0);
    PointNormalize(&a(0, 0));
}

TAxis::TAxis(const FltMatrix& m)
    : VectorArray(m)
{
}

TAxis::TAxis(TAxis&& a) noexcept
{
    TakeOver(a);
}

TAxis& TAxis::operator=(const TAxis& a)
{
    VectorArray::operator=(a);
    return *this;
}

TAxis& TAxis::operator=(TAxis&& a) noexcept
{
    Swap(a);
    return *this;
}

Vector TAxis::GetDirection() const
{
    const TAxis& a = *this;
    return Vector(a(0, 0), a(1, 0), a(2, 0), a(kW, 0));
}

Vector TAxis::GetPoint() const
{
    const TAxis& a = *this;
    return Vector(a(0, 1), a(1, 1), a(2, 1), a(kW, 1));
}

TAxis TAxis::CommonPerpendicular(const TAxis& a, const TAxis& b, double tol)
{
    const double* dA = &a(0, 0);
    const double* pA = &a(0, 1);
    TAxis result;
    // A direction, also where it was found from b's point.
    result(kW, 0) = 0.0;
    const double s = Perpendicular(dA, pA, &b(0, 0), &b(0, 1), tol, &result(0, 0));
    PointNormalize(&result(0, 0));
    for (int r = 0; r < 3; ++r)
        result(r, 1) = pA[r] + s * dA[r];
    result(kW, 1) = pA[kW];
    return result;
}

double TAxis::Distance(const TAxis& a, const TAxis& b, double tol)
{
    const double* dA = &a(0, 0);
    const double* pA = &a(0, 1);
    const double* pB = &b(0, 1);
    double n[3];
    PointCross(dA, &b(0, 0), n);
    const double h = PointLength(n);
    const double v[3] = {pB[0] - pA[0], pB[1] - pA[1], pB[2] - pA[2]};
    if (h > tol)
        return std::fabs(PointDot(v, n)) / h;
    double normal[3];
    return NormalPart(v, dA, normal);
}

Vector TAxis::NearestPoint(const TAxis& a, const TAxis& b)
{
    // c - s dA = pA and c - t dB = pB for the unknowns (s, t, c).
    FltMatrix A;
    A.Zeros(6, 5);
    FltMatrix rhs(6, 1);
    for (int r = 0; r < 3; ++r) {
        A(r, 0) = -a(r, 0);
        A(3 + r, 1) = -b(r, 0);
        A(r, 2 + r) = 1.0;
        A(3 + r, 2 + r) = 1.0;
        rhs[r] = a(r, 1);
        rhs[3 + r] = b(r, 1);
    }
    FltMatrix x;
    FltMatrix::LeftDivide(A, rhs, x, 0.0);
    return Vector(x[2], x[3], x[4], 1.0);
}

double TAxis::Angle(const TAxis& a, const TAxis& b)
{
    return PointAngle(&a(0, 0), &b(0, 0));
}

double TAxis::SignedAngle(const TAxis& a, const TAxis& b, const TAxis& c)
{
    return PointSignedAngle(&a(0, 0), &b(0, 0), &c(0, 0));
}

namespace {

// f(x, along, to) for every point x of X, along = dA . (x - pA), into a new 4 x n array.
template <class F>
ReturnVectorArray Projected(const TAxis& axis, const VectorArray& X, F f)
{
    const double* d = &axis(0, 0);
    const double* p = &axis(0, 1);
    FltMatrix result(4, X.GetNumberOfPoints());
    for (int i = 0; i < X.GetNumberOfPoints(); ++i) {
        const double* x = &X(0, i);
        const double v[3] = {x[0] - p[0], x[1] - p[1], x[2] - p[2]};
        f(x, PointDot(d, v), &result(0, i));
    }
    return ReturnVectorArray(result);
}

}

ReturnVectorArray TAxis::ProjectOntoAxis(const TAxis& axis, const VectorArray& X)
{
    const double* d = &axis(0, 0);
    const double* p = &axis(0, 1);
    return Projected(axis, X, [d, p](const double*, double along, double* to) {
        Subtract(p, -along, d, to);
        to[kW] = p[kW];
    });
}

ReturnVectorArray TAxis::ProjectOntoPlane(const TAxis& axis, const VectorArray& X)
{
    const double* d = &axis(0, 0);
    return Projected(axis, X, [d](const double* x, double along, double* to) {
        Subtract(x, along, d, to);
        to[kW] = x[kW];
    });
}

ReturnFrame TAxis::ToFrame(const TAxis& axis)
{
    Frame f;
    for (int r = 0; r < 4; ++r) {
        f(r, 0) = 0.0;
        f(r, 1) = 0.0;
        f(r, 2) = axis(r, 0);
        f(r, 3) = axis(r, 1);
    }
    // The nearest rotation to a block whose only column is the direction keeps that column
    // and completes it.
    Frame::CheckRotation(f);
    if (PointDot(&f(0, 2), &axis(0, 0)) < 0.0) {
        for (int r = 0; r < 3; ++r)
            f(r, 2) = -f(r, 2);
        f.SwapColumns(0, 1);
    }
    return ReturnFrame(f);
}

TAxis TAxis::FromFrame(const FltMatrix& f)
{
    TAxis result;
    for (int r = 0; r < 4; ++r) {
        result(r, 0) = f(r, 2);
        result(r, 1) = f(r, 3);
    }
    return result;
}
