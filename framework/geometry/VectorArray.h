#ifndef VECTORARRAY_H
#define VECTORARRAY_H

#include "geometry/FltArray.h"
#include "geometry/FltMatrix.h"

#include <iosfwd>

class ReturnVectorArray;
class Vector;

// Points and directions in homogeneous coordinates: a 4 x n matrix whose columns are the
// points, rows 0 to 2 their x, y and z and row 3 the weight (1.0 for a point, 0.0 for a
// direction). Only x, y and z take part in arithmetic; the weight comes from the first
// operand. An operation takes the number of points from its first operand; every other
// operand must have at least as many columns, and nothing checks it.
class VectorArray : public FltMatrix {
public:
    VectorArray() = default;
    // 4 x n with every weight w and x, y, z at 0. n = 0 gives the empty array.
    VectorArray(int n, double w);
    VectorArray(const VectorArray& a) = default;
    VectorArray(const FltMatrix& m);
    // Take the temporary's array over, without a copy.
    VectorArray(ReturnVectorArray&& a);
    VectorArray(ReturnFltMatrix&& m);
    // Reads the bracket text notation (ReadText).
    explicit VectorArray(std::istream& in);

    VectorArray& operator=(const VectorArray& a);
    VectorArray& operator=(const FltMatrix& m);
    // Exchange arrays with the temporary.
    VectorArray& operator=(ReturnVectorArray&& a);
    VectorArray& operator=(ReturnFltMatrix&& m);

    int GetNumberOfPoints() const { return GetNumberOfColumns(); }
    // 4 x n (contents kept only when the size is unchanged), every weight w.
    void Resize(int n, double w);
    // Columns first..last (clipped at the end), all four rows.
    ReturnVectorArray GetPoints(int first, int last) const;
    // Copies P in from column c; what falls outside this array is dropped.
    VectorArray& SetPoints(int c, const FltMatrix& P);
    // Column i copied over column j.
    void CopyPoint(int i, int j) { CopyColumn(i, j); }

    VectorArray& operator+=(const VectorArray& b);
    VectorArray& operator-=(const VectorArray& b);
    VectorArray& operator*=(double s);
    VectorArray& operator/=(double s);

    // Divides every point by its length. A point of length 0 (or NaN) is left as it is and
    // makes the result false.
    bool Normalize();

    // One value or point per point of a.
    static ReturnFltArray Dot(const VectorArray& a, const VectorArray& b);
    static ReturnFltArray Norm(const VectorArray& a);
    // Weight 0.
    static ReturnVectorArray Cross(const VectorArray& a, const VectorArray& b);
    // In [0, pi]; 0 when either point has no length.
    static ReturnFltArray Angle(const VectorArray& a, const VectorArray& b);
    // The angle of v about the axis, measured from the reference direction, right-handed,
    // in (-pi, pi]; the component of v along the axis does not count.
    static ReturnFltArray SignedAngle(const VectorArray& axis, const VectorArray& reference, const VectorArray& v);
    // x, y and z averaged, the weight of the first point; (0, 0, 0, 1) without points.
    static Vector Mean(const VectorArray& a);

    // Test clouds from RandomNormal: n standard normal points of weight w; one point per
    // element of z along the z axis, and one per angle on the circle of radius r about it,
    // each with noise of scale s.
    static ReturnVectorArray Random(int n, double w);
    static ReturnVectorArray RandomAlongLine(const FltMatrix& z, double s);
    static ReturnVectorArray RandomOnCircle(double r, const FltMatrix& angles, double s);

    // Whether m is a homogeneous frame: 4 columns, at least 4 rows, row 3 exactly 0, 0, 0, 1,
    // and a rotation block whose determinant is within 0.1 of 1.
    static bool IsFrame(const FltMatrix& m);

    // Reads a matrix in the bracket notation; points may also be given one per row (an
    // n x 4 text with n > 4). False with the stream failed unless the result has 4 rows and
    // weights of exactly 0 or 1; the empty text gives the empty array and false with the
    // stream still good.
    bool ReadText(std::istream& in);
};

// The returned temporary of point arrays: built from the producing operation's local, it
// takes the local's array over and leaves the local empty; a point array built or assigned
// from it takes the array in turn.
class ReturnVectorArray : public VectorArray {
public:
    explicit ReturnVectorArray(FltMatrix& local) { TakeOver(local); }
    ReturnVectorArray(ReturnVectorArray&& other) { TakeOver(other); }
};

ReturnVectorArray operator+(const VectorArray& a, const VectorArray& b);
ReturnVectorArray operator-(const VectorArray& a, const VectorArray& b);
ReturnVectorArray operator*(double s, const VectorArray& a);
ReturnVectorArray operator*(const VectorArray& a, double s);
ReturnVectorArray operator/(const VectorArray& a, double s);
ReturnVectorArray operator+(const VectorArray& a);
// x, y and z negated (0 becomes -0); the weights stay.
ReturnVectorArray operator-(const VectorArray& a);

std::istream& operator>>(std::istream& in, VectorArray& a);

// Points 0..n-1 of P become (x, y, z, 1) from the run of 3n doubles; P is not resized.
void CopyXyzToVectorArray(int n, const double* xyz, VectorArray& P);
// x, y and z of points 0..n-1 of P into the run of 3n doubles.
void CopyVectorArrayToXyz(const VectorArray& P, int n, double* xyz);

#endif
