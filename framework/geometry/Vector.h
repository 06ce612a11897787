#ifndef VECTOR_H
#define VECTOR_H

#include "geometry/VectorArray.h"

// One point or direction: a 4 x 1 point array x, y, z, weight. Results of vector type are
// vectors built as a copy of the left operand and then changed, so they keep its weight.
class Vector : public VectorArray {
public:
    // (0, 0, 0, 1).
    Vector();
    Vector(double x, double y, double z, double w);
    // All four rows of column c of P.
    Vector(const VectorArray& P, int c);
    Vector(const Vector& v) = default;
    // Takes the temporary's array over; the temporary holds one point.
    Vector(ReturnVectorArray&& v);

    Vector& operator=(const Vector& v);
    Vector& operator=(ReturnVectorArray&& v);

    Vector& operator+=(const VectorArray& v);
    Vector& operator-=(const VectorArray& v);
    Vector& operator*=(double s);
    Vector& operator/=(double s);

    // True when the length was above 0; a point without length is left as it is.
    bool Normalize() { return VectorArray::Normalize(); }

    // Of the first points of the operands.
    static double Dot(const VectorArray& a, const VectorArray& b);
    static double Norm(const VectorArray& a);
    static Vector Cross(const VectorArray& a, const VectorArray& b);
    static double Angle(const VectorArray& a, const VectorArray& b);
    static double SignedAngle(const VectorArray& axis, const VectorArray& reference, const VectorArray& v);
};

Vector operator+(const Vector& a, const VectorArray& b);
Vector operator-(const Vector& a, const VectorArray& b);
Vector operator*(double s, const Vector& v);
Vector operator*(const Vector& v, double s);
Vector operator/(const Vector& v, double s);
Vector operator+(const Vector& v);
Vector operator-(const Vector& v);

#endif
