#ifndef POINTMATH_H
#define POINTMATH_H

#include <cmath>

// The per-point arithmetic of point arrays and vectors, on the x, y and z of one column.

constexpr double kPointPi = 3.14159265358979323846;

// x within [-1, 1]: an argument of asin or acos that rounding, or a block slightly off
// orthonormal, may carry just outside.
inline double ClampedUnit(double x)
{
    return x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x);
}

inline double PointDot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline double PointLength(const double* a)
{
    return std::sqrt(PointDot(a, a));
}

inline void PointCross(const double* a, const double* b, double* to)
{
    to[0] = a[1] * b[2] - a[2] * b[1];
    to[1] = a[2] * b[0] - a[0] * b[2];
    to[2] = a[0] * b[1] - a[1] * b[0];
}

// x, y and z divided by the length when that is above 0 (not for 0 or NaN); whether it was.
inline bool PointNormalize(double* p)
{
    const double length = PointLength(p);
    if (!(length > 0.0))
        return false;
    for (int r = 0; r < 3; ++r)
        p[r] /= length;
    return true;
}

// In [0, pi]; 0 when either has no length.
inline double PointAngle(const double* a, const double* b)
{
    const double la = PointLength(a);
    const double lb = PointLength(b);
    if (!(la > 0.0 && lb > 0.0))
        return 0.0;
    const double q = PointDot(a, b) / la / lb;
    if (std::fabs(q) < 1.0)
        return std::acos(q);
    return q >= 1.0 ? 0.0 : kPointPi;
}

// The angle of v about the axis from the reference direction, right-handed, in (-pi, pi].
inline double PointSignedAngle(const double* axis, const double* reference, const double* v)
{
    double a[3] = {axis[0], axis[1], axis[2]};
    PointNormalize(a);
    const double along = PointDot(reference, a);
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = reference[i] - along * a[i];
    PointNormalize(r);
    double n[3];
    PointCross(a, r, n);
    const double y = PointDot(v, n);
    const double x = PointDot(v, r);
    // atan2 of two zeros would give 0 or +-pi, after their signs.
    if (x == 0.0 && y == 0.0)
        return 0.0;
    return std::atan2(y, x);
}

#endif
