#ifndef FRAME_H
#define FRAME_H

#include "geometry/FltArray.h"
#include "geometry/Vector.h"
#include "geometry/VectorArray.h"

#include <iosfwd>

class ReturnFrame;

// A rigid-body transform: a 4 x 4 homogeneous matrix whose columns 0 to 2 are the directions
// of the frame's axes and whose column 3 is its origin, in the enclosing coordinates; row 3
// is 0, 0, 0, w. A transform has w = 1; a frame whose w is 0 has no translation (a frame
// rate, for one). Nothing enforces the shape: a frame copied from a matrix takes its size,
// and every operation other than copying and products reads a 4 x 4 frame unchecked.
//
// R below is the 3 x 3 block of rows and columns 0 to 2, t the column (0..2, 3).
class Frame : public VectorArray {
public:
    // The identity.
    Frame();
    Frame(const Frame& f) = default;
    // A copy of the matrix with its own size.
    Frame(const FltMatrix& m);
    // Take the temporary's array over, without a copy.
    Frame(ReturnFrame&& f);
    Frame(ReturnFltMatrix&& m);
    // Columns 0 to 3 from the given columns (3 or 4 rows each); row 3 then is 0, 0, 0, 1.
    Frame(const FltMatrix& c0, const FltMatrix& c1, const FltMatrix& c2, const FltMatrix& c3);
    // The rotation in the top-left corner and the translation in column 3 (a fourth element
    // sets w, else w is 1); elements (3, 0..2) are 0.
    Frame(const FltMatrix& rotation, const FltMatrix& translation);

    Frame& operator=(const Frame& f);
    Frame& operator=(const FltMatrix& m);
    // Exchange arrays with the temporary.
    Frame& operator=(ReturnFrame&& f);
    Frame& operator=(ReturnFltMatrix&& m);

    // The general matrix product this x M.
    Frame& operator*=(const FltMatrix& M);

    // The rigid inverse: R' and -R' t (the block is transposed, never inverted as a general
    // matrix, so this is exact only for an orthonormal block). A frame of w = 0 gives a zero
    // column 3; any other w is taken as 1.
    ReturnFrame Inverse() const;
    void Invert();

    // |t0|, |t1|, |t2| within distanceTol and the upper off-diagonal elements of R within
    // rotationTol.
    bool IsNearIdentity(double distanceTol, double rotationTol) const;
    // CheckRotation on this frame: true after R became the nearest rotation, false with R
    // unchanged when it is too far from one.
    bool IsRotation();
    // t with w as its weight.
    Vector GetTranslation() const;
    ReturnFltMatrix GetRotationMatrix() const;

    // Axis index k in 0..2 selects column k of the frame given as axes.
    // (t of other - t of this) . axis k of axes.
    double OffsetAlongAxis(const FltMatrix& other, const FltMatrix& axes, int k) const;
    // t += d times axis k of axes.
    void MoveAlongAxis(const FltMatrix& axes, int k, double d);
    // The signed angle about axis c of ref from axis a of this frame to axis b of other, both
    // projected on the plane normal to it; 0 when either projection has no length.
    double AngleAboutAxis(int a, const FltMatrix& other, int b, const FltMatrix& ref, int c) const;
    // Turns this frame by angle about axis k of axes, placed at the origin of pivot.
    void RotateAboutAxis(const FltMatrix& pivot, const FltMatrix& axes, int k, double angle);

    // Reads a point array of 4 columns in the bracket notation and checks it as a frame: row
    // 3 must be 0, 0, 0 in columns 0 to 2 and the determinant of R within 0.1 of 1; R is then
    // replaced by the nearest rotation when it can be. False with the stream failed otherwise.
    bool ReadText(std::istream& in);

    // Replaces the top-left 3 x 3 block of m by the nearest rotation; false, with m unchanged,
    // for a reflection or a block that cannot be made a proper rotation.
    static bool CheckRotation(FltMatrix& m);

    // The rotation in one of the orientation conventions (OrientationConvention.h). Set: 1
    // after setting R from as many values as the convention has; 0, with nothing changed, for
    // a convention outside 1..12 or another number of values. Get: 1 after writing the values
    // (resized when they do not hold the right number); 0 for convention 0 (which empties the
    // values) and, with the values untouched, for one outside the table.
    int SetOrientation(int convention, const FltMatrix& values);
    int GetOrientation(int convention, FltMatrix& values) const;

    // The identity frame with R set by the conversion of the same name.
    static ReturnFrame FromQuaternion(const FltMatrix& q);
    // A frame rate: column 3 and w are 0.
    static ReturnFrame FromQuaternionRate(const FltMatrix& q, const FltMatrix& dq);
    static ReturnFrame FromScrew(const FltMatrix& v);
    static ReturnFrame FromRollPitchYaw(double roll, double pitch, double yaw);
    static ReturnFrame FromZyzEuler(double a1, double a2, double a3);
    static ReturnFrame FromYzxEuler(double a1, double a2, double a3);
    static ReturnFrame FromZxyEuler(double a1, double a2, double a3);
    static ReturnFrame FromAlphaBetaGamma(double alpha, double beta, double gamma);
    static ReturnFrame FromAbcRcm(double A, double B, double C);
    static ReturnFrame FromAbcKrc(double A, double B, double C);

    // x, y, z, w with w >= 0.
    ReturnFltArray GetQuaternion() const;
    // The rotation vector, weight 0.
    Vector GetScrew() const;
    // The quaternion rate of this frame rate at the orientation q.
    ReturnFltArray GetQuaternionRate(const FltMatrix& q) const;

    // Computed frames (FrameFit.cpp). A tolerance of 0 means the default cut-off of the
    // singular values; the rank counts the values above it.
    //
    // The axes are the left singular vectors of the 3 x 3 M, made right-handed, the origin is
    // c (a fourth element sets w); s receives the singular values as a column. With M the
    // covariance of a point set and c its mean, the axes are its principal directions.
    static void FromPrincipalAxes(const FltMatrix& c, const FltMatrix& M, Frame& F, FltMatrix& s, int* rank = nullptr,
                                  double tol = 0.0);
    // The rigid transform R, ta - R sb from the 3 x 3 cross-covariance H of target about ta
    // and source about sb (PointCrossCovariance): it maps the source points onto the target
    // points in the least-squares sense, a proper rotation also for a mirrored or degenerate
    // set. False, with F and s untouched, when no rotation comes out of H (a decomposition
    // that did not converge, or non-finite input); the rank is stored either way.
    static bool FromBestFit(const FltMatrix& ta, const FltMatrix& sb, const FltMatrix& H, Frame& F, FltMatrix& s,
                            int* rank = nullptr, double tol = 0.0);

    // Random frames from the C library's rand() and RandomNormal; the translation is scale
    // times three standard normal numbers. The rotation setters leave t and w as they are.
    void SetRandomRotation();
    void SetRandom(double scale);
    static ReturnFrame RandomRotation();
    static ReturnFrame Random(double scale);

    // The planar pose: R = Rz(-heading) (heading in degrees) and origin Rz(-heading)(-x, 0, z);
    // w is kept.
    void SetPlanarPose(double x, double z, double heading);
    // The planar pose back; the outputs are written in every case. True when the rotation is
    // within tolR (length of the rotation vector's difference) of a turn about z and the
    // origin within tolD of that of the planar pose of the outputs.
    bool GetPlanarPose(double& x, double& z, double& heading, double tolD, double tolR) const;
    // The cylindrical pose: R = Rz(azimuth) Rx(camber) Ry(spin), origin (radius cos azimuth,
    // radius sin azimuth, height); row 3 is not touched.
    void SetCylindricalPose(double azimuth, double height, double camber, double radius, double spin);
    static ReturnFrame FromCylindricalPose(double azimuth, double height, double camber, double radius, double spin);
    // The cylindrical pose back, returns 1. A z axis within tolA of the vertical is placed
    // where it meets the plane z = 0 (height 0; azimuth 0 within tolR of the centre); any
    // other where it meets the vertical plane through the centre at its azimuth (spin 0).
    int GetCylindricalPose(double& azimuth, double& height, double& camber, double& radius, double& spin, double tolR,
                           double tolA) const;
};

// The returned temporary of frames: built from the producing operation's local, it takes the
// local's array over and leaves the local empty; a frame built or assigned from it takes the
// array in turn.
class ReturnFrame : public Frame {
public:
    explicit ReturnFrame(Frame& local);
    ReturnFrame(ReturnFrame&& other);
};

// General matrix products; a / b is a times the rigid inverse of b, InverseTimes (a, M) the
// rigid inverse of a times M.
ReturnFrame operator*(const Frame& a, const FltMatrix& M);
ReturnFrame operator*(const Frame& a, const Frame& b);
ReturnFrame operator/(const Frame& a, const Frame& b);
ReturnFrame InverseTimes(const Frame& a, const FltMatrix& M);
ReturnFrame InverseTimes(const Frame& a, const Frame& b);

// The frame applied to every column of P: R p + t p3, weight p3 times w; a direction (weight
// 0) is only turned. Elements (3, 0..2) of the frame are not read.
ReturnVectorArray operator*(const Frame& a, const VectorArray& P);
// The inverse application: R' (p - t) for a point, R' p for a direction (weight 0), the
// weight kept; for a frame of w = 0, R' p with weight 0 for every column.
ReturnVectorArray InverseTimes(const Frame& a, const VectorArray& P);

std::istream& operator>>(std::istream& in, Frame& f);

#endif
