#ifndef TAXIS_H
#define TAXIS_H

#include "geometry/Frame.h"
#include "geometry/Vector.h"
#include "geometry/VectorArray.h"

// An infinite straight line: a 4 x 2 point array whose column 0 is the direction (weight 0)
// and whose column 1 is a point on the line (weight 1), the layout of a frame's z axis and
// origin. The direction is expected to have unit length; only the constructor from a
// direction and a point normalises it, every operation uses it as stored (lengths then come
// in units of its length).
class TAxis : public VectorArray {
public:
    // The z axis through the origin.
    TAxis();
    // The first column of d, its x, y and z normalised (a zero direction stays zero), and the
    // first column of p; all four rows of each, so each keeps the weight it had.
    TAxis(const FltMatrix& d, const FltMatrix& p);
    // A copy of the matrix with its own shape.
    explicit TAxis(const FltMatrix& m);
    TAxis(const TAxis& a) = default;
    // Takes the other axis's array over.
    TAxis(TAxis&& a) noexcept;
    TAxis& operator=(const TAxis& a);
    TAxis& operator=(TAxis&& a) noexcept;

    Vector GetDirection() const;
    Vector GetPoint() const;

    // The common perpendicular of a and b through its foot on a, pointing from a towards b.
    // Axes whose directions' cross product is not longer than tol count as parallel: the
    // perpendicular then runs from a towards b's point, or along x (else y) for coincident
    // axes.
    static TAxis CommonPerpendicular(const TAxis& a, const TAxis& b, double tol);
    // The shortest distance between the lines (parallel within tol as above).
    static double Distance(const TAxis& a, const TAxis& b, double tol);
    // The point nearest to both lines in the least-squares sense (weight 1): the midpoint of
    // the common perpendicular's feet for skew lines, the minimum-norm solution for parallel
    // ones.
    static Vector NearestPoint(const TAxis& a, const TAxis& b);
    // The angle between the directions, in [0, pi].
    static double Angle(const TAxis& a, const TAxis& b);
    // The angle about a's direction from b's direction to c's, in (-pi, pi].
    static double SignedAngle(const TAxis& a, const TAxis& b, const TAxis& c);
    // The foot of the perpendicular from each point to the axis, with the weight of the
    // axis point.
    static ReturnVectorArray ProjectOntoAxis(const TAxis& axis, const VectorArray& X);
    // Each point moved along the axis onto the plane through the axis point normal to it,
    // its weight kept.
    static ReturnVectorArray ProjectOntoPlane(const TAxis& axis, const VectorArray& X);
    // The frame whose z axis is the direction and whose origin is the point; x and y complete
    // it to a right-handed orthonormal frame.
    static ReturnFrame ToFrame(const TAxis& axis);
    // The z axis and origin of the frame, with their weights.
    static TAxis FromFrame(const FltMatrix& f);
};

#endif
