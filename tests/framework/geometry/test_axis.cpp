/*
 * Checks axes, stored as a 4 x 2 matrix with a direction column of weight 0 and a point column of
 * weight 1, against results worked out by hand. The cases go from construction through pairs of
 * axes (perpendicular, distance, nearest point, angles) to projections and the conversion to and
 * from frames. The last two tests take sets of axes and look for their common point and mean axis.
 * Axis and V build the inputs, and NearVector compares the first four elements of a result with
 * the expected vector.
 */
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/Frame.h"
#include "geometry/TAxis.h"
#include "geometry/TAxisSet.h"
#include "geometry/Vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

Vector V(double x, double y, double z, double w)
{
    return Vector(x, y, z, w);
}

// Sets the weights 0 and 1; the direction need not have unit length, since the constructor
// normalises it.
TAxis Axis(double dx, double dy, double dz, double px, double py, double pz)
{
    return TAxis(V(dx, dy, dz, 0), V(px, py, pz, 1));
}

::testing::AssertionResult NearVector(const FltMatrix& v, const Vector& expected, double tol = 1e-12)
{
    // Negating the comparison makes a NaN fail, which a plain "greater than" test would let
    // through. A tolerance of 0 asks for equal values.
    for (int r = 0; r < 4; ++r)
        if (!(std::fabs(v[r] - expected[r]) <= tol))
            return ::testing::AssertionFailure() << Text(v) << " against " << Text(expected);
    return ::testing::AssertionSuccess();
}

}

// The direction is scaled to unit length, while the point and the weights are taken as they are.
TEST(TAxis, ConstructionNormalisesTheDirectionOnly)
{
    const TAxis z;
    EXPECT_EQ(Shape(z), "4x2");
    EXPECT_EQ(z(3, 0), 0.0);
    EXPECT_EQ(z(3, 1), 1.0);
    EXPECT_TRUE(NearVector(z.GetDirection(), V(0, 0, 1, 0), 0));

    const TAxis a(V(0, 0, 2, 0), V(1, 1, 1, 1));
    EXPECT_TRUE(NearVector(a.GetDirection(), V(0, 0, 1, 0), 0));
    EXPECT_TRUE(NearVector(a.GetPoint(), V(1, 1, 1, 1), 0));
    // Each column keeps its argument's weight; a zero direction stays zero.
    const TAxis b(V(0, 0, 0, 0.5), V(1, 2, 3, 0));
    EXPECT_TRUE(NearVector(b.GetDirection(), V(0, 0, 0, 0.5), 0));
    EXPECT_TRUE(NearVector(b.GetPoint(), V(1, 2, 3, 0), 0));
    // Only the first column of each argument counts.
    const TAxis c(M({{3, 9}, {4, 9}, {0, 9}, {0, 9}}), M({{1, 8}, {2, 8}, {3, 8}, {1, 8}}));
    // (3, 4, 0) has length 5, which gives (0.6, 0.8, 0); the 9s and 8s in the second columns must
    // not show up.
    EXPECT_TRUE(NearVector(c.GetDirection(), V(0.6, 0.8, 0, 0)));
    EXPECT_TRUE(NearVector(c.GetPoint(), V(1, 2, 3, 1), 0));

    // Built from a single matrix, an axis takes over its shape, so 4 x 2 is not enforced on this
    // path.
    const TAxis copied(M({{1, 2, 3}}));
    EXPECT_EQ(Shape(copied), "1x3");
}

// The perpendicular starts on the first axis and points to the second, so exchanging the arguments
// moves its point and reverses its direction.
TEST(TAxis, PerpendicularDistanceAndNearestPointOfSkewAxes)
{
    const TAxis a = Axis(0, 0, 1, 0, 0, 0);
    // Runs along y through (1, 0, 5). Its nearest approach to the z axis is from (0, 0, 5) to (1,
    // 0, 5), so the distance is 1 and the midpoint is (0.5, 0, 5).
    const TAxis b = Axis(0, 1, 0, 1, 0, 5);
    const TAxis p = TAxis::CommonPerpendicular(a, b, 1e-9);
    EXPECT_TRUE(NearVector(p.GetDirection(), V(1, 0, 0, 0)));
    EXPECT_TRUE(NearVector(p.GetPoint(), V(0, 0, 5, 1)));
    EXPECT_NEAR(TAxis::Distance(a, b, 1e-9), 1.0, 1e-15);
    EXPECT_TRUE(NearVector(TAxis::NearestPoint(a, b), V(0.5, 0, 5, 1)));
    // Seen from b, the perpendicular points back towards a.
    const TAxis q = TAxis::CommonPerpendicular(b, a, 1e-9);
    EXPECT_TRUE(NearVector(q.GetDirection(), V(-1, 0, 0, 0)));
    EXPECT_TRUE(NearVector(q.GetPoint(), V(1, 0, 5, 1)));

    // A general pair: the perpendicular's feet are the nearest points of the two lines.
    const TAxis c = TAxis(V(1, 2, -1, 0), V(0.5, -1, 2, 1));
    const TAxis d = TAxis(V(-2, 0.5, 1, 0), V(3, 1, -2, 1));
    const TAxis n = TAxis::CommonPerpendicular(c, d, 1e-9);
    const Vector dir = n.GetDirection();
    EXPECT_NEAR(Vector::Dot(dir, c.GetDirection()), 0.0, 1e-14);
    EXPECT_NEAR(Vector::Dot(dir, d.GetDirection()), 0.0, 1e-14);
    const Vector foot = n.GetPoint();
    // The cross product vanishes only if the offset is parallel to the axis, which puts the foot
    // on c.
    const Vector offset = foot - c.GetPoint();
    EXPECT_NEAR(Vector::Norm(Vector::Cross(offset, c.GetDirection())), 0.0, 1e-14);
    const double distance = TAxis::Distance(c, d, 1e-9);
    // Going the distance from the foot along the unit direction has to end on d, shown in the same
    // way below.
    const Vector other = foot + distance * dir;
    EXPECT_NEAR(Vector::Norm(Vector::Cross(other - d.GetPoint(), d.GetDirection())), 0.0, 1e-13);
    // Least squares through the decomposition: good to its ten digits.
    EXPECT_TRUE(NearVector(TAxis::NearestPoint(c, d), foot + (distance / 2) * dir, 1e-10));
}

// Parallel directions have a zero cross product, so the perpendicular has to come from elsewhere:
// from the offset between the lines, or from a substitute when they coincide.
TEST(TAxis, ParallelAndCoincidentAxes)
{
    const TAxis a = Axis(0, 0, 1, 0, 0, 0);
    const TAxis b = Axis(0, 0, 1, 3, 4, 7);
    // Only the offset across the axes counts: (3, 4) gives 5, and the 7 along z does not matter.
    EXPECT_NEAR(TAxis::Distance(a, b, 1e-9), 5.0, 1e-15);
    const TAxis p = TAxis::CommonPerpendicular(a, b, 1e-9);
    // The direction is a direction, whatever it was found from.
    EXPECT_TRUE(NearVector(p.GetDirection(), V(0.6, 0.8, 0, 0)));
    EXPECT_TRUE(NearVector(p.GetPoint(), V(0, 0, 0, 1)));
    // Only x and y are checked, as any height along parallel lines is equally near.
    const Vector middle = TAxis::NearestPoint(a, b);
    EXPECT_NEAR(middle[0], 1.5, 1e-12);
    EXPECT_NEAR(middle[1], 2.0, 1e-12);

    // Coincident axes have no offset to give a direction, yet the result must still be a unit
    // vector perpendicular to them: x for the z axis and, below, y for the x axis, even if the
    // second axis points the other way.
    EXPECT_TRUE(NearVector(TAxis::CommonPerpendicular(a, Axis(0, 0, 1, 0, 0, 9), 1e-9).GetDirection(), V(1, 0, 0, 0)));
    const TAxis x = Axis(1, 0, 0, 0, 0, 0);
    EXPECT_TRUE(NearVector(TAxis::CommonPerpendicular(x, Axis(-1, 0, 0, 4, 0, 0), 1e-9).GetDirection(), V(0, 1, 0, 0)));
    // Within the tolerance, nearly parallel axes count as parallel.
    const TAxis tilted = Axis(1e-7, 0, 1, 3, 4, 7);
    // Taken as skew, these lines would be only 4 apart, along y; the 5 shows that the tolerance
    // chose the parallel case.
    EXPECT_NEAR(TAxis::Distance(a, tilted, 1e-6), 5.0, 1e-6);
}

TEST(TAxis, AnglesAndProjections)
{
    const TAxis x = Axis(1, 0, 0, 0, 0, 0);
    const TAxis y = Axis(0, 1, 0, 0, 0, 0);
    const TAxis z = Axis(0, 0, 1, 0, 0, 0);
    // Angles use the directions only; the point (5, 5, 5) has no effect.
    EXPECT_NEAR(TAxis::Angle(x, Axis(-1, 0, 0, 5, 5, 5)), kPi, 1e-15);
    EXPECT_NEAR(TAxis::Angle(x, y), kPi / 2, 1e-15);
    // The first argument is the axis of the turn: from x to y about z is positive, and the reverse
    // is negative.
    EXPECT_NEAR(TAxis::SignedAngle(z, x, y), kPi / 2, 1e-15);
    EXPECT_NEAR(TAxis::SignedAngle(z, y, x), -kPi / 2, 1e-15);

    const VectorArray X = Points({{3, 4, 5, 1}, {-1, 2, -3, 0}});
    const VectorArray onAxis = TAxis::ProjectOntoAxis(z, X);
    // Points projected onto an axis come out with weight 1, even the second one, which came in
    // with 0.
    EXPECT_TRUE(onAxis.IsEqual(Points({{0, 0, 5, 1}, {0, 0, -3, 1}}), 1e-15));
    const VectorArray onPlane = TAxis::ProjectOntoPlane(z, X);
    // Projection onto the plane through the axis point keeps the incoming weight instead.
    EXPECT_TRUE(onPlane.IsEqual(Points({{3, 4, 0, 1}, {-1, 2, 0, 0}}), 1e-15));
    const TAxis shifted = Axis(0, 0, 1, 1, 1, 1);
    // The plane now passes through (1, 1, 1), so z becomes 1, for the entry of weight 0 as well.
    EXPECT_TRUE(TAxis::ProjectOntoPlane(shifted, X).IsEqual(Points({{3, 4, 1, 1}, {-1, 2, 1, 0}}), 1e-15));
}

TEST(TAxis, FramesAndAxes)
{
    const TAxis fromIdentity = TAxis::FromFrame(Frame());
    EXPECT_TRUE(NearVector(fromIdentity.GetDirection(), V(0, 0, 1, 0), 0));
    EXPECT_TRUE(NearVector(fromIdentity.GetPoint(), V(0, 0, 0, 1), 0));

    const Frame f = TAxis::ToFrame(Axis(0, 0, 1, 1, 2, 3));
    // Column 2 of the frame holds the direction of the axis and column 3 its point.
    EXPECT_TRUE(NearVector(Vector(f, 2), V(0, 0, 1, 0), 1e-15));
    EXPECT_TRUE(NearVector(Vector(f, 3), V(1, 2, 3, 1), 0));
    EXPECT_TRUE(VectorArray::IsFrame(f));

    // The directions include -z and x, which a construction from one fixed helper vector could
    // find parallel to it.
    for (const TAxis& axis : {Axis(0, 0, -1, 0, 0, 0), Axis(1, 2, 3, -1, 0, 4), Axis(-1, -1, 0.1, 0, 0, 0),
                              Axis(1, 0, 0, 0, 0, 0)}) {
        const Frame g = TAxis::ToFrame(axis);
        const FltMatrix R = g.GetRotationMatrix();
        EXPECT_TRUE((Transpose(R) * R).IsEqual(Eye(3, 3), 1e-12)) << Text(axis);
        EXPECT_NEAR(R.Det3(), 1.0, 1e-12) << Text(axis);
        EXPECT_TRUE(NearVector(Vector(g, 2), axis.GetDirection(), 1e-12)) << Text(axis);
        // The round trip must give back direction and point; the turn about the axis is free and
        // is not compared.
        const TAxis back = TAxis::FromFrame(g);
        EXPECT_TRUE(back.IsEqual(axis, 1e-12)) << Text(axis);
    }
}

TEST(TAxisSet, CommonPointOfTheUsableAxes)
{
    TAxisSet set(3);
    EXPECT_EQ(set.GetNumberOfMatrices(), 3);
    EXPECT_TRUE(NearVector(set.GetAxis(2).GetDirection(), V(0, 0, 1, 0), 0));
    set[0] = Axis(1, 0, 0, 0, 0, 0);
    set[1] = Axis(0, 1, 0, 0, 0, 0);
    set[2] = Axis(0, 0, 1, 0, 0, 0);
    // The 9s make sure that the origin found below was written by the call.
    Vector c(9, 9, 9, 9);
    EXPECT_EQ(set.CommonPoint(c), 1);
    EXPECT_TRUE(NearVector(c, V(0, 0, 0, 1), 1e-14));

    // Lines through one point meet there; an axis whose point has weight 0 is left out.
    TAxisSet through(4);
    const Vector point(1, -2, 3, 1);
    // Adding a multiple of a weight 0 direction slides the point along its own line and leaves its
    // weight at 1.
    through[0] = TAxis(V(1, 2, 3, 0), point + V(1, 2, 3, 0) * 2.0);
    through[1] = TAxis(V(-1, 0.5, 0, 0), point);
    through[2] = TAxis(V(0, 1, -1, 0), point - V(0, 1, -1, 0) * 3.0);
    // Counted in, this line would pull the result far from the common point.
    through[3] = TAxis(V(1, 0, 0, 0), V(50, 50, 50, 0));
    EXPECT_EQ(through.CommonPoint(c), 1);
    EXPECT_TRUE(NearVector(c, point, 1e-12));

    Vector none(9, 9, 9, 9);
    // With no axes the call returns 0, but still sets the output to the origin.
    EXPECT_EQ(TAxisSet().CommonPoint(none), 0);
    EXPECT_TRUE(NearVector(none, V(0, 0, 0, 1), 0));
}

TEST(TAxisSet, MeanAxisAddsTheDirectionsAsTheyStand)
{
    TAxisSet set(2);
    set[0] = Axis(0, 0, 1, 1, 0, 0);
    set[1] = Axis(0, 1, 1, -1, 0, 0);
    const TAxis mean = set.MeanAxis();
    EXPECT_NEAR(mean(0, 0), 0.0, 1e-15);
    // The directions enter the sum at unit length: (0, 0, 1) plus (0, √½, √½) gives this ratio of
    // y to z.
    EXPECT_NEAR(mean(1, 0) / mean(2, 0), std::sqrt(0.5) / (1 + std::sqrt(0.5)), 1e-14);
    EXPECT_NEAR(Vector::Norm(mean.GetDirection()), 1.0, 1e-15);
    EXPECT_EQ(mean(3, 0), 0.0);
    EXPECT_TRUE(NearVector(mean.GetPoint(), TAxis::NearestPoint(set[0], set[1]), 1e-12));

    // Opposite directions cancel, and the zero sum must stay zero rather than become NaN by
    // normalising.
    set[1] = Axis(0, 0, -1, -1, 0, 0);
    const TAxis opposite = set.MeanAxis();
    EXPECT_TRUE(NearVector(opposite.GetDirection(), V(0, 0, 0, 0), 0));
}
