#ifndef FRAMEORIENTATION_H
#define FRAMEORIENTATION_H

#include "geometry/FltMatrix.h"

// Conversions between a rotation block and the ways of giving a rotation. The block R is the
// top-left 3 x 3 of a matrix, read and written with the matrix's own row count as stride, so
// a 3 x 3 matrix and a 4 x 4 frame both serve; a conversion writes only those nine elements
// (a matrix smaller than 3 x 3 is first made 3 x 3). Angles are radians. Rx, Ry and Rz are
// the right-handed rotations about x, y and z, and a product such as Rz(a) Ry(b) Rx(c) is
// the matrix product in that order. A quaternion is x, y, z, w (w the scalar part) in the
// first four elements of any matrix; a rotation vector ("screw") is axis times angle.
//
// An output matrix that does not hold the number of elements a conversion writes is first
// made an n x 1 array of that many. Nothing checks that R is a rotation; the clamping noted
// below keeps slightly non-orthonormal input from producing NaN.

// Unit quaternion with w >= 0 (unique except at w = 0), from the largest diagonal element or
// the trace; the result is not normalised.
void RotationMatrixToQuaternion(const FltMatrix& R, FltMatrix& q);
// The same into four numbers, without a matrix to allocate.
void RotationMatrixToQuaternion(const FltMatrix& R, double (&q)[4]);
// Normalises q first when its squared norm is more than 1e-10 from 1; a zero q gives the
// identity.
void QuaternionToRotationMatrix(FltMatrix& R, const FltMatrix& q);
void ScrewToRotationMatrix(FltMatrix& R, const FltMatrix& v);
// v[0..2] the rotation vector (angle in [0, pi]), v[3] = 0; v holds at least 4 elements.
void RotationMatrixToScrew(const FltMatrix& R, FltMatrix& v);

// R = Rz(yaw) Ry(pitch) Rx(roll).
void RollPitchYawToRotationMatrix(FltMatrix& R, double roll, double pitch, double yaw);
// R = Rz(a1) Ry(a2) Rz(a3).
void ZyzEulerToRotationMatrix(FltMatrix& R, double a1, double a2, double a3);
// R = Ry(a1) Rz(a2) Rx(a3).
void YzxEulerToRotationMatrix(FltMatrix& R, double a1, double a2, double a3);
// R = Rz(a1) Rx(a2) Ry(a3).
void ZxyEulerToRotationMatrix(FltMatrix& R, double a1, double a2, double a3);
// R = Rx(alpha) Ry(beta) Rz(gamma).
void AlphaBetaGammaToRotationMatrix(FltMatrix& R, double alpha, double beta, double gamma);
// R = Rz(A) Ry(B) Rx(C): roll-pitch-yaw with roll C, pitch B and yaw A.
void AbcKrcToRotationMatrix(FltMatrix& R, double A, double B, double C);
// R = Rz(A) Ry(-B) Rx(C).
void AbcRcmToRotationMatrix(FltMatrix& R, double A, double B, double C);

// The extractions invert the compositions above. The middle angle of roll-pitch-yaw, zxy
// and yzx lies in [-pi/2, pi/2], that of zyz in [0, pi]; alpha-beta-gamma returns the
// solution whose gamma lies in [-pi/2, pi/2]. In a gimbal lock the outer angles are not
// determined apart: the first is 0 (the last for roll-pitch-yaw, which sets yaw 0).
void RotationMatrixToRollPitchYaw(const FltMatrix& R, double& roll, double& pitch, double& yaw);
void RotationMatrixToZyzEuler(const FltMatrix& R, double& a1, double& a2, double& a3);
void RotationMatrixToYzxEuler(const FltMatrix& R, double& a1, double& a2, double& a3);
void RotationMatrixToZxyEuler(const FltMatrix& R, double& a1, double& a2, double& a3);
void RotationMatrixToAlphaBetaGamma(const FltMatrix& R, double& alpha, double& beta, double& gamma);
void RotationMatrixToAbcKrc(const FltMatrix& R, double& A, double& B, double& C);
void RotationMatrixToAbcRcm(const FltMatrix& R, double& A, double& B, double& C);

// The frame rate D = dR/dt of R(q(t)) into the block of frame, whose column 3 (element
// (3, 3) included) becomes 0. q is normalised as for QuaternionToRotationMatrix.
void QuaternionRateToFrameRate(FltMatrix& frame, const FltMatrix& q, const FltMatrix& dq);
// The quaternion rate of the frame rate D at q, dividing by q's largest component (with its
// sign): the inverse of QuaternionRateToFrameRate for every unit q.
void FrameRateToQuaternionRate(const FltMatrix& D, const FltMatrix& q, FltMatrix& dq);

// Alignments: of the equivalent values of a representation, the one nearest to a reference,
// so that a sequence of poses gives continuous values.
// x moved by whole periods to the value nearest ref.
void AlignAngle(double ref, double* x, double period);
// q negated when its four-component dot product with q0 is negative.
void AlignQuaternion(const FltMatrix& q0, FltMatrix* q);
// v moved by whole turns along its own axis to the rotation vector nearest r.
void AlignScrew(const FltMatrix& r, FltMatrix* v);
// The other solution of a three-angle set (a + pi, pi - b, c + pi for three axes; a + pi,
// -b, c + pi for a proper Euler set) when a is an odd number of half turns from ref.
void AlignBranchTaitBryan(double ref, double* a, double* b, double* c);
void AlignBranchEuler(double ref, double* a, double* b, double* c);
// In a gimbal lock of the Euler middle angle b only a + s c is determined (s = +-1 from cos
// b); a - s c is moved to ra - s rc, which leaves the rotation unchanged.
void AlignGimbalLockEuler(double b, double ra, double rc, double* a, double* c);
// Branch, gimbal lock and whole turns of a three-angle set aligned with the references. The
// lock is at b = +-pi/2 for three different axes; Swapped takes it on pi/2 - b; Last pivots
// on the third angle instead of the first; LastNegated is Last with the middle reference
// given negated and the middle angle returned negated; Euler is for a proper Euler set (lock
// at b = 0 or pi). A lock is an angle within 0.001 of a whole number of half turns.
void AlignAnglesTaitBryan(double ra, double rb, double rc, double* a, double* b, double* c);
void AlignAnglesTaitBryanSwapped(double ra, double rb, double rc, double* a, double* b, double* c);
void AlignAnglesTaitBryanLast(double ra, double rb, double rc, double* a, double* b, double* c);
void AlignAnglesTaitBryanLastNegated(double ra, double rb, double rc, double* a, double* b, double* c);
void AlignAnglesEuler(double ra, double rb, double rc, double* a, double* b, double* c);

#endif
