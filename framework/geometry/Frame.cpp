/*
 * Builds, inverts, multiplies and checks rigid transforms held as 4 x 4 matrices. Inversion goes
 * through RigidInverse, which transposes the rotation and so relies on its being orthonormal;
 * quotients and the frame-valued InverseTimes feed that inverse to an ordinary matrix product.
 * Operators fill a local and hand its array to a returned temporary, from which a frame takes it
 * without copying elements. Text input is checked and repaired by CheckRotation.
 */
#include "geometry/Frame.h"

#include "geometry/PointMath.h"

#include <cmath>
#include <istream>

namespace {

constexpr int kW = 3;

// The rigid inverse of a into result, which may be a: R' and -R' t, row 3 of the first three
// columns 0; column 3 all 0 when w is 0.
void RigidInverse(const FltMatrix& a, FltMatrix& result)
{
    // Everything needed from a is read before result is written, since Invert passes the same
    // frame for both.
    double R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[i][j] = a(i, j);
    const double t[3] = {a(0, 3), a(1, 3), a(2, 3)};
    const bool translated = a(kW, kW) != 0.0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            result(i, j) = R[j][i];
        result(kW, i) = 0.0;
        // With a quarter turn about z, columns (0, 1, 0), (-1, 0, 0), (0, 0, 1), and t = (1, 2,
        // 3), column 3 becomes (-2, 1, -3).
        result(i, 3) = translated ? -(R[0][i] * t[0] + R[1][i] * t[1] + R[2][i] * t[2]) : 0.0;
    }
    result(kW, kW) = translated ? 1.0 : 0.0;
}

// Row 3 of the axis columns, whatever the columns brought.
void ClearBottomRow(FltMatrix& f)
{
    for (int c = 0; c < 3; ++c)
        f(kW, c) = 0.0;
}

// R' (p0, p1, p2) into to.
void TransposedRotation(const FltMatrix& a, const double* p, double* to)
{
    for (int i = 0; i < 3; ++i)
        to[i] = a(0, i) * p[0] + a(1, i) * p[1] + a(2, i) * p[2];
}

}

Frame::Frame()
    : VectorArray(4, 1.0)
{
    SetIdentity();
}

Frame::Frame(const FltMatrix& m)
    : VectorArray(m)
{
}

Frame::Frame(ReturnFrame&& f)
{
    TakeOver(f);
}

Frame::Frame(ReturnFltMatrix&& m)
{
    TakeOver(m);
}

Frame::Frame(const FltMatrix& c0, const FltMatrix& c1, const FltMatrix& c2, const FltMatrix& c3)
    : VectorArray(4, 1.0)
{
    SetSubMatrix(0, 0, c0);
    SetSubMatrix(0, 1, c1);
    SetSubMatrix(0, 2, c2);
    SetSubMatrix(0, 3, c3);
    // Must follow the SetSubMatrix calls: a column of four rows writes its own fourth element into
    // row 3.
    ClearBottomRow(*this);
    (*this)(kW, kW) = 1.0;
}

Frame::Frame(const FltMatrix& rotation, const FltMatrix& translation)
    : VectorArray(4, 1.0)
{
    SetSubMatrix(0, 0, rotation);
    SetSubMatrix(0, 3, translation);
    ClearBottomRow(*this);
}

Frame& Frame::operator=(const Frame& f)
{
    FltMatrix::operator=(f);
    return *this;
}

Frame& Frame::operator=(const FltMatrix& m)
{
    FltMatrix::operator=(m);
    return *this;
}

Frame& Frame::operator=(ReturnFrame&& f)
{
    Swap(f);
    return *this;
}

Frame& Frame::operator=(ReturnFltMatrix&& m)
{
    Swap(m);
    return *this;
}

Frame& Frame::operator*=(const FltMatrix& M)
{
    Mult(*this, M);
    return *this;
}

ReturnFrame Frame::Inverse() const
{
    Frame result;
    RigidInverse(*this, result);
    return ReturnFrame(result);
}

void Frame::Invert()
{
    RigidInverse(*this, *this);
}

bool Frame::IsNearIdentity(double distanceTol, double rotationTol) const
{
    const Frame& f = *this;
    return std::fabs(f(0, 3)) <= distanceTol && std::fabs(f(1, 3)) <= distanceTol && std::fabs(f(2, 3)) <= distanceTol
        && std::fabs(f(0, 1)) <= rotationTol && std::fabs(f(0, 2)) <= rotationTol && std::fabs(f(1, 2)) <= rotationTol;
}

bool Frame::IsRotation()
{
    return CheckRotation(*this);
}

Vector Frame::GetTranslation() const
{
    const Frame& f = *this;
    return Vector(f(0, 3), f(1, 3), f(2, 3), f(kW, kW));
}

ReturnFltMatrix Frame::GetRotationMatrix() const
{
    return GetSubMatrix(0, 2, 0, 2);
}

double Frame::OffsetAlongAxis(const FltMatrix& other, const FltMatrix& axes, int k) const
{
    const double d[3] = {other(0, 3) - (*this)(0, 3), other(1, 3) - (*this)(1, 3), other(2, 3) - (*this)(2, 3)};
    // The address of element (0, k) serves as a pointer to the whole axis, because matrices are
    // stored column by column.
    return PointDot(d, &axes(0, k));
}

void Frame::MoveAlongAxis(const FltMatrix& axes, int k, double d)
{
    for (int r = 0; r < 3; ++r)
        (*this)(r, 3) += d * axes(r, k);
}

double Frame::AngleAboutAxis(int a, const FltMatrix& other, int b, const FltMatrix& ref, int c) const
{
    const double* u = &(*this)(0, a);
    const double* v = &other(0, b);
    // The two axes after c in cyclic order span the plane of projection (2 and 0 for c = 1), so a
    // positive angle is right-handed about c in a right-handed ref.
    const double* e1 = &ref(0, (c + 1) % 3);
    const double* e2 = &ref(0, (c + 2) % 3);
    const double ua = PointDot(u, e1);
    const double ub = PointDot(u, e2);
    const double A = std::sqrt(ua * ua + ub * ub);
    if (A == 0.0)
        return 0.0;
    const double va = PointDot(v, e1);
    const double vb = PointDot(v, e2);
    if (std::sqrt(va * va + vb * vb) == 0.0)
        return 0.0;
    // Both arguments carry the length of v's projection, a common factor that leaves atan2
    // unchanged. Projections (1, 0) and (0, 1) give pi / 2.
    return std::atan2((ua / A) * vb - (ub / A) * va, (ua / A) * va + (ub / A) * vb);
}

void Frame::RotateAboutAxis(const FltMatrix& pivot, const FltMatrix& axes, int k, double angle)
{
    // A copy, so pivot or axes may be this frame itself. The result is A Rk A^-1 times this frame:
    // into the axes' coordinates, turned there, and back.
    Frame A(axes);
    for (int r = 0; r < 3; ++r)
        A(r, 3) = pivot(r, 3);
    Frame Rk;
    const int d = (k + 1) % 3;
    const int f = (d + 1) % 3;
    Rk(d, d) = std::cos(angle);
    Rk(f, f) = std::cos(angle);
    Rk(d, f) = -std::sin(angle);
    Rk(f, d) = std::sin(angle);
    Frame local(InverseTimes(A, static_cast<const FltMatrix&>(*this)));
    Frame turn(A * Rk);
    Mult(turn, local);
}

bool Frame::ReadText(std::istream& in)
{
    bool result = VectorArray::ReadText(in);
    if (!in.good())
        return false;
    if (GetNumberOfColumns() != 4) {
        in.setstate(std::ios::failbit);
        return false;
    }
    const Frame& f = *this;
    if (f(kW, 0) != 0.0 || f(kW, 1) != 0.0 || f(kW, 2) != 0.0) {
        in.setstate(std::ios::failbit);
        result = false;
    }
    // Tested before the repair, which would bring the determinant to 1 and hide a scaled block.
    if (!HasUnitDeterminant(0.1)) {
        in.setstate(std::ios::failbit);
        result = false;
    }
    // Repaired whatever the checks found, so that a refused frame is at least orthonormal
    // where it can be.
    if (!CheckRotation(*this)) {
        in.setstate(std::ios::failbit);
        result = false;
    }
    return result;
}

bool Frame::CheckRotation(FltMatrix& m)
{
    const FltMatrix R(m.GetSubMatrix(0, 2, 0, 2));
    // The small margin lets through a singular block whose determinant rounding made slightly
    // negative; clear reflections stop here.
    if (R.Det3() < -0.00001)
        return false;
    FltMatrix U;
    FltMatrix S;
    FltMatrix V;
    if (!FltMatrix::SingularValueDecomposition(R, U, S, V, true))
        return false;
    V.Transpose();
    // U V' is the orthogonal matrix nearest to R, though it may still be a reflection.
    FltMatrix Q(U * V);
    double dQ = Q.Det3();
    const FltMatrix D(::Transpose(Q) * R);
    for (int i = 0; i < 3; ++i) {
        // D(i, i) is the dot product of column i of Q with column i of R; a negative one means
        // they point apart. Each flip also reverses the sign of the determinant.
        if (std::fabs(D(i, i)) > 0.00001 && D(i, i) < 0.0) {
            Q.NegateColumn(i);
            dQ = -dQ;
        }
    }
    if (dQ < 0.0) {
        int i = 0;
        // A reflection is mended only along a column where D shows no agreement to lose. For R =
        // diag(1, 1, 0) and Q = diag(1, 1, -1), D(2, 2) is 0, so column 2 flips and Q becomes the
        // identity.
        while (i < 3 && std::fabs(D(i, i)) > 0.00001)
            ++i;
        if (i == 3)
            return false;
        Q.NegateColumn(i);
    }
    // Written so that a decomposition that overflowed (NaN) is refused too.
    if (!(std::fabs(Q.Det3() - 1.0) <= 0.001))
        return false;
    m.SetSubMatrix(0, 0, Q);
    return true;
}

// --- the returned temporary ---

ReturnFrame::ReturnFrame(Frame& local)
    : Frame(FltMatrix())
{
    TakeOver(local);
}

ReturnFrame::ReturnFrame(ReturnFrame&& other)
    : Frame(FltMatrix())
{
    TakeOver(other);
}

// --- products and application ---

ReturnFrame operator*(const Frame& a, const FltMatrix& M)
{
    // The braces matter: with FltMatrix() the line would declare a function. Starting from an
    // empty matrix also avoids building an identity that Mult replaces.
    Frame result(FltMatrix{});
    result.Mult(a, M);
    return ReturnFrame(result);
}

ReturnFrame operator*(const Frame& a, const Frame& b)
{
    // Without the cast, b would select this same overload again and the call would never end.
    return a * static_cast<const FltMatrix&>(b);
}

ReturnFrame operator/(const Frame& a, const Frame& b)
{
    return a * static_cast<const FltMatrix&>(b.Inverse());
}

ReturnFrame InverseTimes(const Frame& a, const FltMatrix& M)
{
    return a.Inverse() * M;
}

ReturnFrame InverseTimes(const Frame& a, const Frame& b)
{
    return InverseTimes(a, static_cast<const FltMatrix&>(b));
}

ReturnVectorArray operator*(const Frame& a, const VectorArray& P)
{
    const int n = P.GetNumberOfPoints();
    FltMatrix result(4, n);
    // The rows of the frame held apart, so that the loop over the points reads only points.
    double m[3][4];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 4; ++k)
            m[j][k] = a(j, k);
    const double w = a(kW, kW);
    const int stride = P.GetNumberOfRows();
    const double* p = P.GetElements();
    double* to = result.GetElements();
    for (int i = 0; i < n; ++i, p += stride, to += 4) {
        // The weight scales t: with R the identity and t = (1, 2, 3), (5, 5, 5, 1) goes to (6, 7,
        // 8, 1) and (5, 5, 5, 0) stays.
        for (int j = 0; j < 3; ++j)
            to[j] = m[j][0] * p[0] + m[j][1] * p[1] + m[j][2] * p[2] + m[j][3] * p[3];
        to[kW] = p[kW] * w;
    }
    return ReturnVectorArray(result);
}

ReturnVectorArray InverseTimes(const Frame& a, const VectorArray& P)
{
    const int n = P.GetNumberOfPoints();
    FltMatrix result(4, n);
    const bool translated = a(kW, kW) != 0.0;
    const double t[3] = {a(0, 3), a(1, 3), a(2, 3)};
    for (int i = 0; i < n; ++i) {
        const double* p = &P(0, i);
        double* to = &result(0, i);
        // Here the weight only decides whether t is subtracted; it does not scale it.
        if (translated && p[kW] != 0.0) {
            const double d[3] = {p[0] - t[0], p[1] - t[1], p[2] - t[2]};
            TransposedRotation(a, d, to);
        } else {
            TransposedRotation(a, p, to);
        }
        to[kW] = translated ? p[kW] : 0.0;
    }
    return ReturnVectorArray(result);
}

std::istream& operator>>(std::istream& in, Frame& f)
{
    f.ReadText(in);
    return in;
}
