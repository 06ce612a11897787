#ifndef BESTFIT_H
#define BESTFIT_H

#include "geometry/FltArray.h"
#include "geometry/FltMatrix.h"
#include "geometry/Frame.h"
#include "geometry/FrameSet.h"
#include "geometry/TAxisSet.h"
#include "geometry/VectorArray.h"
#include "geometry/VectorArraySet.h"

// Rigid transforms that best map one set of corresponding items onto another: the frame F of
// a fit maps the first argument onto the second, F P ~ Q. The second array of a pair needs at
// least as many columns as the first, the sets of a set fit equal counts; nothing is
// checked. A tolerance of 0 means the default cut-off of the singular values, and a rank
// counts the values above it.
//
// A fit whose rotation cannot be made proper (non-finite input, a decomposition that did not
// converge) returns 0 and leaves F and S untouched.

// The rotation about the origin, F = [R 0; 0 1]. Returns the rank of the cross-covariance;
// S, when given, receives its singular values (the empty array when the fit failed).
int BestFitRotation(const VectorArray& P, const VectorArray& Q, Frame& F, FltMatrix* S = nullptr, double tol = 0.0);
// The rotation about the means and the translation between them: rank + 3.
int BestFitFrame(const VectorArray& P, const VectorArray& Q, Frame& F, FltMatrix* S = nullptr, double tol = 0.0);
// Points (weight exactly 1 in P) and directions (any other weight) together: the points are
// centred on their means, the directions enter the rotation as they are. rank + 3 with at
// least one point, else the rank.
int BestFitFrameWeighted(const VectorArray& P, const VectorArray& Q, Frame& F, FltMatrix* S = nullptr,
                         double tol = 0.0);
// The x, y, z distance between column i of F P and column i of Q, for each column of P.
ReturnFltArray BestFitResiduals(const VectorArray& P, const VectorArray& Q, const Frame& F);

// out[i] = the index of the point of A nearest to point i of B, the first of equal
// distances; the empty array when A has no points.
void NearestPointIndices(const VectorArray& A, const VectorArray& B, FltArray& out);
// Walks A once, matching the points of B in their order to the points of A within tol
// (strictly). True with out holding the indexes into A when every point of B was matched;
// else false with out holding the matches found. No points in B: true and the empty array.
bool MatchPointsInOrder(const VectorArray& A, const VectorArray& B, FltArray& out, double tol);

// Axes by their directions and the directions from each set's common point to their points;
// the translation takes common point to common point. The common point's flag of S1 (0 or
// 1) plus the rank.
int BestFitAxisSets(const TAxisSet& S1, const TAxisSet& S2, Frame& F, double tol = 0.0);
// Frames by their axes; the translation is the mean of the origin differences after the
// rotation. rank + 3.
int BestFitFrameSets(const FrameSet& S1, const FrameSet& S2, Frame& F, double tol = 0.0);

// The rotation in the x-y plane: the upper-left 4 x 4 of F becomes the identity with the
// 2 x 2 rotation in its corner (F is made 4 x 4 first when it is smaller). Returns the rank
// of the 2 x 2 cross-covariance of x and y.
int BestFitPlanarRotation(const VectorArray& P, const VectorArray& Q, Frame& F, double tol = 0.0);
// The same for the upper-left 2 x 2 blocks of A and B: the rotation that takes A's planar
// orientation to B's.
int RelativePlanarRotation(const FltMatrix& A, const FltMatrix& B, Frame& F, double tol = 0.0);

// Refines frames 1..n-1 of T (frame 0 is the reference) from pairwise correspondences:
// M[a n + b] holds points in the coordinates of frame a, N[a n + b] the same points in those
// of frame b. The pairs are first merged into the entries a < b; then 20 passes fit every
// frame's points onto the others' and move frame and points by the fit. M, N and T are
// changed in place; returns 1.
int AlignFrameNetwork(VectorArraySet& M, VectorArraySet& N, int n, FrameSet& T);

#endif
