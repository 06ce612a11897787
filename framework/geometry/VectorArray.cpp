/*
 * Implements arithmetic, geometry, test clouds and text input for arrays of homogeneous points.
 * The operators that return a new array go through ChangedCopy, and those that give one number per
 * point go through PerPoint; the geometry of a single point is left to the PointMath functions,
 * which receive pointers to whole columns. Results are built in a local whose array is then handed
 * to a Return object, so returning them copies no elements. Loops over coordinates stop before row
 * 3, which keeps the weights out of the arithmetic.
 */
#include "geometry/VectorArray.h"

#include "geometry/PointMath.h"
#include "geometry/Vector.h"

#include <cmath>
#include <istream>

namespace {

// Both constants are 3 but mean different things: the number of coordinate rows, and the index of
// the row that follows them.
constexpr int kXyz = 3;
constexpr int kWeight = 3;

// f(column of the result, point index) for every point of a copy of a, returned.
template <class F>
ReturnVectorArray ChangedCopy(const VectorArray& a, F f)
{
    FltMatrix result(a);
    // f gets a pointer to the top of a column and steps through it with p[r], which relies on the
    // elements of a column lying next to each other in memory.
    for (int i = 0; i < result.GetNumberOfColumns(); ++i)
        f(&result(0, i), i);
    return ReturnVectorArray(result);
}

// One value per point of a.
template <class F>
ReturnFltArray PerPoint(const VectorArray& a, F f)
{
    // The result is a column of n values, one row per point.
    FltMatrix result(a.GetNumberOfPoints(), 1);
    for (int i = 0; i < a.GetNumberOfPoints(); ++i)
        result[i] = f(i);
    return ReturnFltArray(result);
}

}

VectorArray::VectorArray(int n, double w)
{
    // x, y and z start at 0, so that nothing ever reads an unset coordinate.
    FltMatrix::Resize(4, n);
    SetAll(0.0);
    // The size does not change here, so the zeros survive and just the weight row is written.
    Resize(n, w);
}

VectorArray::VectorArray(const FltMatrix& m)
    : FltMatrix(m)
{
}

VectorArray::VectorArray(ReturnVectorArray&& a)
{
    // The new object has no array of its own yet, so it takes the temporary's; the assignments
    // below swap instead, because there the target may already hold one.
    TakeOver(a);
}

VectorArray::VectorArray(ReturnFltMatrix&& m)
{
    TakeOver(m);
}

VectorArray::VectorArray(std::istream& in)
{
    ReadText(in);
}

VectorArray& VectorArray::operator=(const VectorArray& a)
{
    FltMatrix::operator=(a);
    return *this;
}

VectorArray& VectorArray::operator=(const FltMatrix& m)
{
    FltMatrix::operator=(m);
    return *this;
}

VectorArray& VectorArray::operator=(ReturnVectorArray&& a)
{
    Swap(a);
    return *this;
}

VectorArray& VectorArray::operator=(ReturnFltMatrix&& m)
{
    Swap(m);
    return *this;
}

void VectorArray::Resize(int n, double w)
{
    // The qualified call is the general matrix resize; the two-argument Resize of this class hides
    // it.
    FltMatrix::Resize(4, n);
    for (int i = 0; i < GetNumberOfColumns(); ++i)
        (*this)(kWeight, i) = w;
}

ReturnVectorArray VectorArray::GetPoints(int first, int last) const
{
    // A named local is needed because ReturnVectorArray takes over from a non-const reference,
    // which cannot bind to a temporary.
    FltMatrix points(GetSubMatrix(0, 3, first, last));
    return ReturnVectorArray(points);
}

VectorArray& VectorArray::SetPoints(int c, const FltMatrix& P)
{
    // Row 0 of P lands in row 0 here, so a P with four rows brings its weights along.
    SetSubMatrix(0, c, P);
    return *this;
}

VectorArray& VectorArray::operator+=(const VectorArray& b)
{
    // This array sets the number of points; extra columns of b are ignored, while missing ones
    // would be read out of range.
    for (int i = 0; i < GetNumberOfPoints(); ++i)
        for (int r = 0; r < kXyz; ++r)
            (*this)(r, i) += b(r, i);
    return *this;
}

VectorArray& VectorArray::operator-=(const VectorArray& b)
{
    for (int i = 0; i < GetNumberOfPoints(); ++i)
        for (int r = 0; r < kXyz; ++r)
            (*this)(r, i) -= b(r, i);
    return *this;
}

VectorArray& VectorArray::operator*=(double s)
{
    // Scaling skips the weight so that a point stays a point: 2 times (1, 2, 3, 1) is (2, 4, 6,
    // 1).
    for (int i = 0; i < GetNumberOfPoints(); ++i)
        for (int r = 0; r < kXyz; ++r)
            (*this)(r, i) *= s;
    return *this;
}

VectorArray& VectorArray::operator/=(double s)
{
    for (int i = 0; i < GetNumberOfPoints(); ++i)
        for (int r = 0; r < kXyz; ++r)
            (*this)(r, i) /= s;
    return *this;
}

bool VectorArray::Normalize()
{
    bool all = true;
    // The loop goes on after a failure, so the remaining points are still normalised even when the
    // result is false.
    for (int i = 0; i < GetNumberOfPoints(); ++i)
        if (!PointNormalize(&(*this)(0, i)))
            all = false;
    return all;
}

ReturnFltArray VectorArray::Dot(const VectorArray& a, const VectorArray& b)
{
    return PerPoint(a, [&](int i) { return PointDot(&a(0, i), &b(0, i)); });
}

ReturnFltArray VectorArray::Norm(const VectorArray& a)
{
    return PerPoint(a, [&](int i) { return PointLength(&a(0, i)); });
}

ReturnVectorArray VectorArray::Cross(const VectorArray& a, const VectorArray& b)
{
    // The weight of 0 marks the results as directions.
    VectorArray result(a.GetNumberOfPoints(), 0.0);
    for (int i = 0; i < a.GetNumberOfPoints(); ++i) {
        PointCross(&a(0, i), &b(0, i), &result(0, i));
    }
    return ReturnVectorArray(result);
}

ReturnFltArray VectorArray::Angle(const VectorArray& a, const VectorArray& b)
{
    return PerPoint(a, [&](int i) { return PointAngle(&a(0, i), &b(0, i)); });
}

ReturnFltArray VectorArray::SignedAngle(const VectorArray& axis, const VectorArray& reference, const VectorArray& v)
{
    return PerPoint(axis, [&](int i) { return PointSignedAngle(&axis(0, i), &reference(0, i), &v(0, i)); });
}

Vector VectorArray::Mean(const VectorArray& a)
{
    Vector mean(0.0, 0.0, 0.0, 1.0);
    const int n = a.GetNumberOfPoints();
    // Without this return the division below would be by 0 and the weight would be read from a
    // column that does not exist.
    if (n == 0)
        return mean;
    for (int i = 0; i < n; ++i)
        for (int r = 0; r < kXyz; ++r)
            mean[r] += a(r, i);
    for (int r = 0; r < kXyz; ++r)
        mean[r] /= static_cast<double>(n);
    // The weight is taken over, not averaged. The points (1, 0, 0, 1) and (3, 0, 0, 1) give (2, 0,
    // 0, 1).
    mean[kWeight] = a(kWeight, 0);
    return mean;
}

ReturnVectorArray VectorArray::Random(int n, double w)
{
    VectorArray result(n, w);
    for (int i = 0; i < result.GetNumberOfPoints(); ++i)
        for (int r = 0; r < kXyz; ++r)
            result(r, i) = RandomNormal();
    return ReturnVectorArray(result);
}

ReturnVectorArray VectorArray::RandomAlongLine(const FltMatrix& z, double s)
{
    VectorArray result(Random(z.GetNumberOfElements(), 1.0));
    // Scales the noise before the position is added, so that s does not affect z; the weights stay
    // 1.
    result *= s;
    for (int i = 0; i < result.GetNumberOfPoints(); ++i)
        result(2, i) = z[i] + result(2, i);
    return ReturnVectorArray(result);
}

ReturnVectorArray VectorArray::RandomOnCircle(double r, const FltMatrix& angles, double s)
{
    VectorArray result(Random(angles.GetNumberOfElements(), 1.0));
    result *= s;
    for (int i = 0; i < result.GetNumberOfPoints(); ++i) {
        // Angle 0 puts the point at (r, 0, 0) before noise; angles are in radians, as std::cos and
        // std::sin expect.
        result(0, i) += r * std::cos(angles[i]);
        result(1, i) += r * std::sin(angles[i]);
    }
    return ReturnVectorArray(result);
}

bool VectorArray::IsFrame(const FltMatrix& m)
{
    // The shape is tested first because the element reads below need row 3 and four columns.
    if (m.GetNumberOfColumns() != 4 || m.GetNumberOfRows() < 4)
        return false;
    if (m(3, 0) != 0.0 || m(3, 1) != 0.0 || m(3, 2) != 0.0 || m(3, 3) != 1.0)
        return false;
    // A mirrored block has determinant -1, which gives a difference of 2 and is rejected; a NaN
    // determinant fails the comparison as well.
    return std::fabs(1.0 - m.Det3()) < 0.1;
}

bool VectorArray::ReadText(std::istream& in)
{
    if (!FltMatrix::ReadText(in) || !in.good())
        return false;
    // The empty matrix is the empty point array: a matrix of no elements has no shape.
    if (GetNumberOfElements() == 0)
        return false;
    // A 6 x 4 text becomes 4 x 6. A 4 x 4 text is ambiguous and is taken as it stands, with its
    // points in the columns.
    if (GetNumberOfColumns() == 4 && GetNumberOfRows() > 4)
        Transpose();
    if (GetNumberOfRows() == 4) {
        bool weights = true;
        for (int i = 0; i < GetNumberOfPoints() && weights; ++i)
            weights = (*this)(kWeight, i) == 1.0 || (*this)(kWeight, i) == 0.0;
        if (weights)
            return true;
    }
    // Reached with a wrong row count or a weight other than 0 and 1. The matrix that was read
    // stays in the array, so callers must test the result or the stream before using it.
    in.setstate(std::ios::failbit);
    return false;
}

// --- arithmetic ---

ReturnVectorArray operator+(const VectorArray& a, const VectorArray& b)
{
    return ChangedCopy(a, [&](double* p, int i) {
        for (int r = 0; r < kXyz; ++r)
            p[r] += b(r, i);
    });
}

ReturnVectorArray operator-(const VectorArray& a, const VectorArray& b)
{
    return ChangedCopy(a, [&](double* p, int i) {
        for (int r = 0; r < kXyz; ++r)
            p[r] -= b(r, i);
    });
}

ReturnVectorArray operator*(double s, const VectorArray& a)
{
    return ChangedCopy(a, [s](double* p, int) {
        for (int r = 0; r < kXyz; ++r)
            p[r] *= s;
    });
}

ReturnVectorArray operator*(const VectorArray& a, double s)
{
    return s * a;
}

ReturnVectorArray operator/(const VectorArray& a, double s)
{
    return ChangedCopy(a, [s](double* p, int) {
        for (int r = 0; r < kXyz; ++r)
            p[r] /= s;
    });
}

ReturnVectorArray operator+(const VectorArray& a)
{
    // The empty function changes nothing, so the result is a plain copy.
    return ChangedCopy(a, [](double*, int) {});
}

ReturnVectorArray operator-(const VectorArray& a)
{
    return ChangedCopy(a, [](double* p, int) {
        for (int r = 0; r < kXyz; ++r)
            p[r] = -p[r];
    });
}

std::istream& operator>>(std::istream& in, VectorArray& a)
{
    // The result is dropped; callers of the operator see a rejected matrix through the stream's
    // fail state.
    a.ReadText(in);
    return in;
}

void CopyXyzToVectorArray(int n, const double* xyz, VectorArray& P)
{
    for (int i = 0; i < n; ++i) {
        // The coordinates are packed point by point: y of point 2 is xyz[7]. P must already have
        // four rows and at least n columns.
        for (int r = 0; r < kXyz; ++r)
            P(r, i) = xyz[kXyz * i + r];
        P(kWeight, i) = 1.0;
    }
}

void CopyVectorArrayToXyz(const VectorArray& P, int n, double* xyz)
{
    // The weights are not stored, so a direction comes back from CopyXyzToVectorArray as a point.
    for (int i = 0; i < n; ++i)
        for (int r = 0; r < kXyz; ++r)
            xyz[kXyz * i + r] = P(r, i);
}
