/*
 * Interpolates orientations held as four doubles. Slerp and Squad copy their operands into plain
 * arrays with Elements and leave the arithmetic to SlerpOf, which normalises what it writes; Squad
 * chains three such calls. Log and Exp convert to and from rotation vectors without it.
 */
#include "geometry/KQuaternion.h"

#include "geometry/PointMath.h"

#include <cmath>

namespace {

constexpr double kTiny = 1e-10;
// Above this dot product sin(theta) comes too close to 0 for the spherical formula.
constexpr double kLinearAbove = 0.95;

// The slerp of the four-element runs a and b into r, which may be either.
void SlerpOf(const double* a, const double* b, double t, double* r)
{
    const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    double fa;
    double fb;
    if (d > kLinearAbove) {
        fa = 1.0 - t;
        fb = t;
    } else {
        // Inputs need not have unit length, so d can lie below -1, where acos would give NaN. For
        // a dot product of 0 and t = 0.5, theta is pi/2 and both factors become sin(pi/4) / 1 =
        // 0.707.
        const double theta = std::acos(ClampedUnit(d));
        const double s = std::sin(theta);
        fa = std::sin((1.0 - t) * theta) / s;
        fb = std::sin(t * theta) / s;
    }
    double q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = fa * a[i] + fb * b[i];
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Opposite quaternions leave nothing to normalise.
    if (n < kTiny) {
        r[0] = r[1] = r[2] = 0.0;
        r[3] = 1.0;
        return;
    }
    const double f = 1.0 / n;
    for (int i = 0; i < 4; ++i)
        r[i] = q[i] * f;
}

void Elements(const FltMatrix& m, double* to)
{
    for (int i = 0; i < 4; ++i)
        to[i] = m[i];
}

}

KQuaternion::KQuaternion()
    : KQuaternion(0.0, 0.0, 0.0, 1.0)
{
}

KQuaternion::KQuaternion(double x, double y, double z, double w)
    : FltArray(4)
{
    KQuaternion& q = *this;
    q[0] = x;
    q[1] = y;
    q[2] = z;
    q[3] = w;
}

KQuaternion::KQuaternion(const FltMatrix& q)
    : KQuaternion(q[0], q[1], q[2], q[3])
{
}

KQuaternion& KQuaternion::operator=(const KQuaternion& q)
{
    FltArray::operator=(q);
    return *this;
}

void KQuaternion::Log(FltMatrix& out) const
{
    const KQuaternion& q = *this;
    const double s = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    // atan2 keeps the angle right for a negative w, where asin(s) would fold it back. For (0, 0,
    // 0.707, 0.707) it gives pi/4, half of a quarter turn, and out[2] becomes 0.785.
    const double k = s < kTiny ? 0.0 : std::atan2(s, q[3]) / s;
    out[0] = k * q[0];
    out[1] = k * q[1];
    out[2] = k * q[2];
}

void KQuaternion::Exp(const FltMatrix& v, KQuaternion& out)
{
    // Copied first because out may be v.
    const double x = v[0];
    const double y = v[1];
    const double z = v[2];
    const double s = std::sqrt(x * x + y * y + z * z);
    if (s < kTiny) {
        out[0] = out[1] = out[2] = 0.0;
        out[3] = 1.0;
        return;
    }
    const double f = std::sin(s) / s;
    out[0] = f * x;
    out[1] = f * y;
    out[2] = f * z;
    out[3] = std::cos(s);
}

void KQuaternion::Slerp(const FltMatrix& b, double t, KQuaternion& r) const
{
    double a4[4];
    double b4[4];
    Elements(*this, a4);
    Elements(b, b4);
    SlerpOf(a4, b4, t, r.GetElements());
}

void KQuaternion::Squad(const FltMatrix& q0, const FltMatrix& q1, const FltMatrix& q2, double t, KQuaternion& r)
{
    double a[4];
    double b[4];
    double c[4];
    Elements(q0, a);
    Elements(q1, b);
    Elements(q2, c);
    // u runs from 0 at q0 to 1 at q1. At t = -1 the last slerp has weight 0 and returns w1 = q0;
    // at t = 0 both w1 and w2 are q1; at t = 1 it has weight 1 and returns w2 = q2.
    const double u = t + 1.0;
    double w1[4];
    double w2[4];
    SlerpOf(a, b, u, w1);
    SlerpOf(b, c, t, w2);
    SlerpOf(w1, w2, u * 0.5, r.GetElements());
}
