#ifndef KQUATERNION_H
#define KQUATERNION_H

#include "geometry/FltArray.h"

// A quaternion for interpolating orientations: four doubles x, y, z, w, w the scalar part,
// so (0, 0, 0, 1) is the identity and the one a new quaternion holds. Unit length is not
// enforced; the interpolations normalise their results. Every output is computed before it
// is written, so an output may be one of the inputs.
class KQuaternion : public FltArray {
public:
    // The identity.
    KQuaternion();
    KQuaternion(double x, double y, double z, double w);
    // Four elements of any matrix, by storage position.
    explicit KQuaternion(const FltMatrix& q);
    KQuaternion(const KQuaternion& q) = default;
    KQuaternion& operator=(const KQuaternion& q);

    // The rotation vector, axis times half the rotation angle, into elements 0..2 of out
    // (by storage position; the others are untouched). (0, 0, 0) for a vector part shorter
    // than 1e-10.
    void Log(FltMatrix& out) const;
    // The unit quaternion of the rotation vector in elements 0..2 of v; the identity for a
    // vector shorter than 1e-10. Inverse to Log for vectors shorter than pi.
    static void Exp(const FltMatrix& v, KQuaternion& out);
    // The unit quaternion a fraction t of the way from this one (t = 0) to b (t = 1) along
    // their great circle, blended linearly when their dot product is above 0.95. The sign of
    // b is kept: a negative dot product takes the longer arc. t outside [0, 1] extrapolates.
    void Slerp(const FltMatrix& b, double t, KQuaternion& r) const;
    // Quadratic interpolation through q0 at t = -1, q1 at t = 0 and q2 at t = 1, from three
    // slerps. Keeps no state between calls.
    static void Squad(const FltMatrix& q0, const FltMatrix& q1, const FltMatrix& q2, double t, KQuaternion& r);
};

#endif
