/*
 * Tests the quaternion class, whose elements are stored as x, y, z, w: its exponential and
 * logarithm, and the interpolations Slerp and Squad. Expected values come from closed formulas,
 * from going there and back, and from Eigen where both libraries follow the same arc. The
 * comparisons are by component, so q and -q count as different although they describe the same
 * rotation. The random tests use fixed seeds.
 */
#include "framework/geometry/EigenBridge.h"
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/FltMatrix.h"
#include "geometry/KQuaternion.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

::testing::AssertionResult Near4(const FltMatrix& q, double x, double y, double z, double w, double tol = 1e-12)
{
    const double e[4] = {x, y, z, w};
    // The comparison is negated so that a NaN component fails too. A tolerance of 0 asks for equal
    // values.
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(q[i] - e[i]) <= tol))
            return ::testing::AssertionFailure() << "(" << q[0] << ", " << q[1] << ", " << q[2] << ", " << q[3]
                                                 << ") against (" << x << ", " << y << ", " << z << ", " << w << ")";
    return ::testing::AssertionSuccess();
}

// A unit quaternion about a random axis by a random angle, w of either sign.
KQuaternion RandomUnit(std::mt19937& rng)
{
    std::normal_distribution<double> normal;
    KQuaternion q(normal(rng), normal(rng), normal(rng), normal(rng));
    // Dividing by the length puts the four normal draws on the unit sphere without preferring a
    // direction.
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i)
        q[i] /= n;
    return q;
}

double Dot(const FltMatrix& a, const FltMatrix& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

}

TEST(KQuaternion, StartsAsTheIdentity)
{
    const KQuaternion q;
    EXPECT_EQ(Shape(q), "4x1");
    EXPECT_TRUE(Near4(q, 0, 0, 0, 1, 0));
    EXPECT_TRUE(Near4(KQuaternion(M({{1, 2, 3, 4}})), 1, 2, 3, 4, 0));
}

TEST(KQuaternion, ExpAndLogAtTheEdges)
{
    KQuaternion q(5, 5, 5, 5);
    KQuaternion::Exp(M({{0, 0, 0}}), q);
    EXPECT_TRUE(Near4(q, 0, 0, 0, 1, 0));
    KQuaternion::Exp(M({{1e-11, 0, 0}}), q);
    // The tolerance is 0, so a vector this short must give the exact identity; its sine would
    // leave 1e-11 in x.
    EXPECT_TRUE(Near4(q, 0, 0, 0, 1, 0));
    KQuaternion::Exp(M({{kPi / 2, 0, 0}}), q);
    // The length of the vector is used as the angle without halving: sin(pi/2) = 1 goes to x and
    // cos(pi/2) = 0 to w.
    EXPECT_TRUE(Near4(q, 1, 0, 0, 0));

    FltMatrix v = M({{7, 7, 7, 7}});
    KQuaternion(0, 0, 0, 1).Log(v);
    EXPECT_EQ(v, M({{0, 0, 0, 7}}));  // the fourth element is not the output's
    KQuaternion(1, 0, 0, 0).Log(v);
    EXPECT_NEAR(v[0], kPi / 2, 1e-15);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], 0.0);
}

TEST(KQuaternion, LogThenExpReturnsEveryUnitQuaternion)
{
    std::mt19937 rng(110);
    for (int i = 0; i < 200; ++i) {
        const KQuaternion q = RandomUnit(rng);
        FltMatrix v(3, 1);
        q.Log(v);
        KQuaternion back;
        KQuaternion::Exp(v, back);
        // Matching signs are required, so Log has to cover negative w as well, with angles between
        // pi/2 and pi.
        EXPECT_TRUE(Near4(back, q[0], q[1], q[2], q[3])) << i;
    }
    // Exp of a rotation vector below pi, through Log, is the vector again.
    const FltMatrix v = M({{0.3, -1.2, 2.0}});
    // The length of v is sqrt(0.09 + 1.44 + 4), about 2.35 and so below pi. A longer vector would
    // come back as a different one.
    KQuaternion q;
    KQuaternion::Exp(v, q);
    FltMatrix back(1, 3);
    q.Log(back);
    EXPECT_TRUE(back.IsEqual(v, 1e-14));
}

TEST(KQuaternion, SlerpBranches)
{
    const KQuaternion id(0, 0, 0, 1);
    KQuaternion r;
    const KQuaternion a(0.1, 0.2, 0.3, 0.9);
    for (double t : {-0.5, 0.0, 0.3, 1.0, 2.0}) {
        a.Slerp(a, t, r);
        // The squared length of a is 0.95, so it is no unit quaternion. Slerp between equal inputs
        // must still return it normalized, for t outside 0 to 1 as well.
        const double n = std::sqrt(Dot(a, a));
        EXPECT_TRUE(Near4(r, a[0] / n, a[1] / n, a[2] / n, a[3] / n)) << t;
    }

    // Above 0.95 the blend is linear, at 0.95 spherical.
    const double s96 = std::sqrt(1 - 0.96 * 0.96);
    id.Slerp(KQuaternion(0, 0, s96, 0.96), 0.5, r);
    // The blend halfway is (0, 0, 0.5 s96, 0.5 (1 + 0.96)), and n is its length, since the linear
    // branch has to normalize its result.
    const double n = std::sqrt(0.25 * s96 * s96 + 0.25 * 1.96 * 1.96);
    EXPECT_TRUE(Near4(r, 0, 0, 0.5 * s96 / n, 0.5 * 1.96 / n));
    const double theta = std::acos(0.95);
    id.Slerp(KQuaternion(0, 0, std::sin(theta), 0.95), 0.25, r);
    EXPECT_TRUE(Near4(r, 0, 0, std::sin(0.25 * theta), std::cos(0.25 * theta)));

    // Opposite quaternions have a product of -1 and no unique arc between them; the result stays
    // at the identity.
    id.Slerp(KQuaternion(0, 0, 0, -1), 0.5, r);
    EXPECT_TRUE(Near4(r, 0, 0, 0, 1, 0));
    id.Slerp(KQuaternion(0, 0, std::sin(0.5), std::cos(0.5)), 0.5, r);
    EXPECT_TRUE(Near4(r, 0, 0, std::sin(0.25), std::cos(0.25)));

    // The sign of b picks the arc: -b takes the longer way round.
    const KQuaternion b(0, 0, std::sin(0.7), std::cos(0.7));
    const KQuaternion minusB(0, 0, -std::sin(0.7), -std::cos(0.7));
    KQuaternion shorter;
    KQuaternion longer;
    id.Slerp(b, 0.0, shorter);
    id.Slerp(minusB, 0.0, longer);
    EXPECT_TRUE(Near4(longer, shorter[0], shorter[1], shorter[2], shorter[3]));
    id.Slerp(b, 0.5, shorter);
    id.Slerp(minusB, 0.5, longer);
    EXPECT_TRUE(Near4(shorter, 0, 0, std::sin(0.35), std::cos(0.35)));
    // The product with -b is -cos(0.7), so the angle is pi - 0.7 and half of it pi/2 - 0.35. The z
    // part is negative because the path leaves in the other direction.
    EXPECT_TRUE(Near4(longer, 0, 0, -std::sin(kPi / 2 - 0.35), std::cos(kPi / 2 - 0.35)));

    // The output may be an input.
    KQuaternion c = id;
    c.Slerp(b, 0.5, c);
    EXPECT_TRUE(Near4(c, 0, 0, std::sin(0.35), std::cos(0.35)));
}

TEST(KQuaternion, SlerpAgreesWithEigenWhereBothAreSpherical)
{
    std::mt19937 rng(1110);
    std::uniform_real_distribution<double> fraction(-0.2, 1.2);
    int compared = 0;
    while (compared < 300) {
        const KQuaternion a = RandomUnit(rng);
        const KQuaternion b = RandomUnit(rng);
        const double d = Dot(a, b);
        // Eigen turns a negative product round to the shorter arc and blends linearly only
        // next to 1: both follow the same great circle for 0 < d <= 0.95.
        if (!(d > 0.0 && d <= 0.95))
            continue;
        const double t = fraction(rng);
        KQuaternion r;
        a.Slerp(b, t, r);
        // Eigen's constructor takes w first, while the elements here have it last.
        const Eigen::Quaterniond ea(a[3], a[0], a[1], a[2]);
        const Eigen::Quaterniond eb(b[3], b[0], b[1], b[2]);
        const Eigen::Quaterniond e = ea.slerp(t, eb);
        EXPECT_TRUE(Near4(r, e.x(), e.y(), e.z(), e.w(), 1e-12)) << "d " << d << " t " << t;
        // Pairs that were passed over do not count, so 300 real comparisons are made.
        ++compared;
    }
}

TEST(KQuaternion, SquadPassesThroughItsThreeNodes)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 20; ++i) {
        KQuaternion q[3] = {RandomUnit(rng), RandomUnit(rng), RandomUnit(rng)};
        KQuaternion r;
        for (int k = 0; k < 3; ++k) {
            // The parameter is -1 at the first node, 0 at the middle one and 1 at the last.
            KQuaternion::Squad(q[0], q[1], q[2], k - 1.0, r);
            EXPECT_TRUE(Near4(r, q[k][0], q[k][1], q[k][2], q[k][3], 1e-12)) << i << " node " << k;
        }
        // In between it stays a unit quaternion; the output may be one of the nodes.
        KQuaternion::Squad(q[0], q[1], q[2], 0.4, q[1]);
        // The call has overwritten the middle node, which is why it comes after the loop over the
        // nodes.
        EXPECT_NEAR(Dot(q[1], q[1]), 1.0, 1e-14);
    }
}
