/*
 * Implements the single-point form of VectorArray. The compound operators forward to the base
 * class, which leaves the weight alone, and return Vector& so that chained expressions keep the
 * type. The binary operators copy an operand and apply the compound form to the copy. The products
 * pass raw element pointers to the PointMath functions, so just the first point of each operand
 * counts.
 */
#include "geometry/Vector.h"

#include "geometry/PointMath.h"

#include <utility>

Vector::Vector()
    : Vector(0.0, 0.0, 0.0, 1.0)
{
}

Vector::Vector(double x, double y, double z, double w)
    : VectorArray(1, w)
{
    // The base constructor has already set the weight to w; only the coordinates remain to be
    // filled in.
    Vector& v = *this;
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

Vector::Vector(const VectorArray& P, int c)
    : VectorArray(P.GetSubMatrix(0, P.GetNumberOfRows() - 1, c, c))
{
}

Vector::Vector(ReturnVectorArray&& v)
    : VectorArray(std::move(v))
{
}

Vector& Vector::operator=(const Vector& v)
{
    VectorArray::operator=(v);
    return *this;
}

Vector& Vector::operator=(ReturnVectorArray&& v)
{
    // Exchanging arrays avoids a copy; the temporary is left with the array this vector had.
    Swap(v);
    return *this;
}

Vector& Vector::operator+=(const VectorArray& v)
{
    VectorArray::operator+=(v);
    return *this;
}

Vector& Vector::operator-=(const VectorArray& v)
{
    VectorArray::operator-=(v);
    return *this;
}

Vector& Vector::operator*=(double s)
{
    VectorArray::operator*=(s);
    return *this;
}

Vector& Vector::operator/=(double s)
{
    VectorArray::operator/=(s);
    return *this;
}

double Vector::Dot(const VectorArray& a, const VectorArray& b)
{
    return PointDot(a.GetElements(), b.GetElements());
}

double Vector::Norm(const VectorArray& a)
{
    return PointLength(a.GetElements());
}

Vector Vector::Cross(const VectorArray& a, const VectorArray& b)
{
    // The weight starts at 0 because a cross product is a direction, whatever the weights of a and
    // b.
    Vector result(0.0, 0.0, 0.0, 0.0);
    PointCross(a.GetElements(), b.GetElements(), result.GetElements());
    return result;
}

double Vector::Angle(const VectorArray& a, const VectorArray& b)
{
    return PointAngle(a.GetElements(), b.GetElements());
}

double Vector::SignedAngle(const VectorArray& axis, const VectorArray& reference, const VectorArray& v)
{
    return PointSignedAngle(axis.GetElements(), reference.GetElements(), v.GetElements());
}

Vector operator+(const Vector& a, const VectorArray& b)
{
    Vector result(a);
    result += b;
    return result;
}

Vector operator-(const Vector& a, const VectorArray& b)
{
    Vector result(a);
    result -= b;
    return result;
}

Vector operator*(double s, const Vector& v)
{
    Vector result(v);
    result *= s;
    return result;
}

Vector operator*(const Vector& v, double s)
{
    return s * v;
}

Vector operator/(const Vector& v, double s)
{
    Vector result(v);
    result /= s;
    return result;
}

Vector operator+(const Vector& v)
{
    return v;
}

Vector operator-(const Vector& v)
{
    Vector result(v);
    // Negate also flips the weight, so it has to be put back from v: (1, 2, 3, 1) gives (-1, -2,
    // -3, 1).
    result.Negate();
    // The weight is not a coordinate.
    result[3] = v[3];
    return result;
}
