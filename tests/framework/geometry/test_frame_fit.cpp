/*
 * Tests frames that are estimated from point sets, drawn at random or described by a few pose
 * parameters. For the fits, the mean and a 3 x 3 covariance are computed first and then handed
 * together to the frame functions, so both must come from the same points. Results are compared
 * with Eigen's eigenvalue, singular value and Umeyama routines. The pose tests build a frame from
 * parameters, read them back, and probe which parameters can be recovered and when the model is
 * refused. Output variables often start with other values, so that a result left unwritten shows.
 */
#include "framework/geometry/EigenBridge.h"
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/Frame.h"
#include "geometry/FrameOrientation.h"
#include "geometry/PointCovariance.h"
#include "geometry/Vector.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

// n points of weight 1 spread unevenly along the three axes, so that the principal axes are
// well apart.
VectorArray Cloud(std::mt19937& rng, int n)
{
    // Standard deviations of 5, 2 and 0.5 give variances near 25, 4 and 0.25, so the order of the
    // axes is clear even for small samples. The generator is passed by reference, so successive
    // calls continue its sequence and give different clouds.
    std::normal_distribution<double> normal;
    // The turn moves the principal axes off the coordinate axes; otherwise a decomposition that
    // returned the unit axes would nearly pass.
    const Frame turn = Frame::FromRollPitchYaw(0.3, -0.7, 1.9);
    VectorArray P(n, 1.0);
    for (int i = 0; i < n; ++i) {
        P(0, i) = 5.0 * normal(rng) + 1.0;
        P(1, i) = 2.0 * normal(rng) - 2.0;
        P(2, i) = 0.5 * normal(rng) + 3.0;
    }
    return VectorArray(turn * P);
}

}

TEST(PointCovariance, AgreesWithEigenAndCentresOnlyPoints)
{
    // C starts as a 1 x 1 matrix, so the call has to resize it. An empty set must give 3 x 3 zeros
    // and not a division by its count of 0.
    FltMatrix C = M({{9}});
    PointCovariance(VectorArray(), Vector(1, 2, 3, 1), C);
    EXPECT_EQ(C, Zeros(3, 3));
    // The two points contribute 1 each along x, and 2 / 2 = 1.
    PointCovariance(Points({{1, 0, 0, 1}, {-1, 0, 0, 1}}), Vector(0, 0, 0, 1), C);
    EXPECT_EQ(C, M({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}));

    std::mt19937 rng(113);
    const VectorArray P = Cloud(rng, 50);
    PointCovariance(P, VectorArray::Mean(P), C);
    const Eigen::Matrix3Xd X = Xyz(P);
    const Eigen::Matrix3Xd centred = X.colwise() - X.rowwise().mean();
    // The sum is divided by the number of points, 50, and not by 49 as in a sample estimate.
    const Eigen::Matrix3d reference = centred * centred.transpose() / 50.0;
    EXPECT_TRUE(Near(ToEigen(C), reference, 1e-12));

    // A direction (weight 0) enters the sum without being centred.
    PointCovariance(Points({{1, 0, 0, 1}, {3, 0, 0, 1}, {0, 2, 0, 0}}), Vector(2, 0, 0, 1), C);
    // Against the mean (2, 0, 0) the points deviate by -1 and 1, a sum of 2 along x; the direction
    // adds 2 * 2 = 4 along y. Both sums are divided by 3, so the direction counts in the divisor.
    EXPECT_TRUE(C.IsEqual(M({{2.0 / 3, 0, 0}, {0, 4.0 / 3, 0}, {0, 0, 0}}), 1e-15));
}

TEST(PointCrossCovariance, SumsWithoutDividingAndCentresOnNonZeroMeans)
{
    // The sets differ in length: two points against three. Pairs are formed by index, so (7, 7, 7)
    // has no partner and must not enter the sum.
    const VectorArray A = Points({{1, 2, 3, 1}, {4, 5, 6, 1}});
    const VectorArray B = Points({{0, 1, 0, 1}, {2, 0, 0, 1}, {7, 7, 7, 1}});
    FltMatrix H;
    PointCrossCovariance(A, Vector(0, 0, 0, 1), B, Vector(0, 0, 0, 1), H);
    EXPECT_TRUE(Near(ToEigen(H), Xyz(A) * Xyz(B).leftCols(2).transpose(), 0));

    const Vector ma = VectorArray::Mean(A);
    // The mean of the first two points of B, (0 + 2) / 2 = 1 and (1 + 0) / 2 = 0.5. A mean over
    // the whole set would include the unpaired point and centre the pairs wrongly.
    const Vector mb(1, 0.5, 0, 1);
    PointCrossCovariance(A, ma, B, mb, H);
    const Eigen::Matrix3Xd a = Xyz(A).colwise() - Eigen::Vector3d(ma[0], ma[1], ma[2]);
    const Eigen::Matrix3Xd b = Xyz(B).leftCols(2).colwise() - Eigen::Vector3d(1, 0.5, 0);
    EXPECT_TRUE(Near(ToEigen(H), a * b.transpose(), 1e-15));
    // Without points in A there are no pairs, and the H left from the call before must be reset to
    // zeros.
    PointCrossCovariance(VectorArray(), ma, B, mb, H);
    EXPECT_EQ(H, Zeros(3, 3));
}

TEST(Frame, PrincipalAxesAgreeWithEigensDecomposition)
{
    std::mt19937 rng(1130);
    for (int trial = 0; trial < 10; ++trial) {
        const VectorArray P = Cloud(rng, 40);
        const Vector mean = VectorArray::Mean(P);
        FltMatrix C;
        PointCovariance(P, mean, C);
        // F starts as an unrelated rotation and rank as -1, so an output that was not written
        // cannot pass by chance.
        Frame F = Frame::FromScrew(Vector(1, 1, 1, 0));
        FltMatrix s;
        int rank = -1;
        Frame::FromPrincipalAxes(mean, C, F, s, &rank, 0.0);

        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(ToEigen(C));
        EXPECT_EQ(rank, 3);
        EXPECT_EQ(Shape(s), "3x1");
        EXPECT_TRUE(IsRotation(F, 1e-12));
        EXPECT_TRUE(VectorArray::IsFrame(F));
        EXPECT_EQ(F(3, 3), 1.0);
        for (int i = 0; i < 3; ++i) {
            // The origin is copied from the mean, not computed, hence a tolerance of 0.
            EXPECT_NEAR(F(i, 3), mean[i], 0);
            // Eigen sorts its eigenvalues ascending, the decomposition its values descending;
            // each axis agrees up to its sign.
            const int k = 2 - i;
            // A covariance is symmetric with no negative eigenvalue, so its singular values are
            // its eigenvalues. That makes the two decompositions comparable value by value.
            EXPECT_NEAR(s[i], eigen.eigenvalues()(k), 1e-10);
            const Eigen::Vector3d axis = Block3(F).col(i);
            // Two unit vectors on the same line have a dot product of 1 or -1, so the absolute
            // value removes the free sign.
            EXPECT_NEAR(std::fabs(axis.dot(eigen.eigenvectors().col(k))), 1.0, 1e-10) << trial << " axis " << i;
        }
    }

    // A flat set: rank 2, still a right-handed frame; a 3-element origin leaves w at 1.
    const VectorArray flat = Points({{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 2, 0, 1}, {0, -2, 0, 1}});
    FltMatrix C;
    // The covariance is diagonal with 2 / 4 = 0.5 along x, 8 / 4 = 2 along y and 0 along z. The
    // largest value lies along y, so the first axis of the frame must be y up to its sign.
    PointCovariance(flat, Vector(0, 0, 0, 1), C);
    Frame F;
    FltMatrix s;
    int rank = 0;
    Frame::FromPrincipalAxes(M({{4}, {5}, {6}}), C, F, s, &rank, 0.0);
    EXPECT_EQ(rank, 2);
    EXPECT_TRUE(IsRotation(F, 1e-12));
    EXPECT_EQ(Vector(F, 3), Vector(4, 5, 6, 1));
    EXPECT_NEAR(std::fabs(F(1, 0)), 1.0, 1e-15);
}

TEST(Frame, BestFitRecoversARigidTransform)
{
    // Three points always lie in a plane, so the centred set has rank 2 at most; the fit has to
    // complete the third axis itself.
    const VectorArray B = Points({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 2, 0, 1}});
    const Vector mb = VectorArray::Mean(B);
    FltMatrix H;
    PointCrossCovariance(B, mb, B, mb, H);
    // The starting turn of 0.4 about x makes sure that the identity expected below is the work of
    // the fit.
    Frame F = Frame::FromScrew(Vector(0.4, 0, 0, 0));
    FltMatrix s;
    int rank = 0;
    EXPECT_TRUE(Frame::FromBestFit(mb, mb, H, F, s, &rank, 0.0));
    EXPECT_EQ(rank, 2);
    EXPECT_TRUE(F.IsEqual(Frame(), 1e-14));

    // A rotation vector of length 0.5 along z, that is a turn of 0.5 rad about z; the translation
    // is filled in by hand.
    Frame truth = Frame::FromScrew(Vector(0, 0, 0.5, 0));
    truth(0, 3) = 1;
    truth(1, 3) = 2;
    truth(2, 3) = 3;
    const VectorArray A = truth * B;
    const Vector ma = VectorArray::Mean(A);
    // The order of the arguments sets the direction: with A first and B second, the fitted frame
    // maps B onto A and so equals truth. The fit also accepts a null rank pointer.
    PointCrossCovariance(A, ma, B, mb, H);
    EXPECT_TRUE(Frame::FromBestFit(ma, mb, H, F, s, nullptr, 0.0));
    EXPECT_TRUE(F.IsEqual(truth, 1e-14));
    // Besides the frame, the fit hands back the singular values of H in descending order, as Eigen
    // sorts them.
    EXPECT_TRUE(Near(ToEigen(s), Eigen::JacobiSVD<Eigen::Matrix3d>(ToEigen(H)).singularValues(), 1e-13));
}

TEST(Frame, BestFitOfAMirroredSetIsStillAProperRotation)
{
    std::mt19937 rng(7);
    const VectorArray B = Cloud(rng, 12);
    VectorArray A(B);
    for (int i = 0; i < A.GetNumberOfPoints(); ++i)
        A(2, i) = -A(2, i);
    const Vector ma = VectorArray::Mean(A);
    const Vector mb = VectorArray::Mean(B);
    FltMatrix H;
    PointCrossCovariance(A, ma, B, mb, H);
    // A negative determinant proves that the unrestricted best fit is a reflection; without it the
    // test would not reach the case it is meant for.
    ASSERT_LT(H.Det3(), 0.0);
    Frame F;
    FltMatrix s;
    int rank = 0;
    ASSERT_TRUE(Frame::FromBestFit(ma, mb, H, F, s, &rank, 0.0));
    EXPECT_EQ(rank, 3);
    EXPECT_TRUE(IsRotation(F, 1e-12));
    // Eigen's Umeyama fit corrects the reflection the same way.
    const Eigen::Matrix4d umeyama = Eigen::umeyama(Xyz(B), Xyz(A), false);
    // Umeyama's fit runs without scaling and from B to A, the same direction as the frame, so the
    // matrices can be compared directly.
    EXPECT_TRUE(Near(ToEigen(F), umeyama, 1e-10));
}

TEST(Frame, BestFitRefusesWhatGivesNoRotation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Frame before = Frame::FromScrew(Vector(0.1, 0.2, 0.3, 0));
    const FltMatrix sBefore = M({{1}, {2}, {3}});
    // NaN stands once in the first and once in the last diagonal element, so testing a single
    // element would not be enough; infinity must be refused as well.
    for (const FltMatrix& H : {M({{nan, 0, 0}, {0, 1, 0}, {0, 0, 1}}), M({{1, 0, 0}, {0, 1, 0}, {0, 0, nan}}),
                               M({{std::numeric_limits<double>::infinity(), 0, 0}, {0, 1, 0}, {0, 0, 1}})}) {
        Frame F(before);
        FltMatrix s(sBefore);
        EXPECT_FALSE(Frame::FromBestFit(Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), H, F, s, nullptr, 0.0)) << Text(H);
        // After a refusal the outputs keep their former values, so a caller can go on with the
        // previous frame.
        EXPECT_EQ(F, before);
        EXPECT_EQ(s, sBefore);
    }
}

TEST(Frame, RandomFramesAreRigid)
{
    std::srand(113);
    Frame F;
    F(0, 3) = 5;
    F(3, 3) = 1;
    for (int i = 0; i < 500; ++i) {
        // Each call rewrites the rotation block alone: the 5 set in the translation must still be
        // there after 500 draws.
        F.SetRandomRotation();
        ASSERT_TRUE(IsRotation(F, 1e-12)) << i;
    }
    EXPECT_EQ(F(0, 3), 5.0);
    const Frame r = Frame::Random(10.0);
    EXPECT_TRUE(IsRotation(r, 1e-12));
    EXPECT_TRUE(VectorArray::IsFrame(r));
    // Any non-zero component is enough here, because the random origin has no expected value;
    // RandomRotation below must leave the origin at zero.
    EXPECT_GT(std::fabs(r(0, 3)) + std::fabs(r(1, 3)) + std::fabs(r(2, 3)), 0.0);
    const Frame q = Frame::RandomRotation();
    EXPECT_TRUE(IsRotation(q, 1e-12));
    EXPECT_EQ(Vector(q, 3), Vector(0, 0, 0, 1));
}

TEST(Frame, PlanarPoseRoundTrip)
{
    Frame F;
    F.SetPlanarPose(3, 4, 0);
    EXPECT_TRUE(F.GetRotationMatrix().IsEqual(Eye(3, 3), 1e-15));
    // The x parameter enters the origin negated and z lands in the third component, so (3, 4)
    // becomes (-3, 0, 4).
    EXPECT_TRUE(Vector(F, 3).IsEqual(Vector(-3, 0, 4, 1), 1e-15));

    struct Case {
        double x, z, heading;
    };
    // Near the centre the rotation gives the heading, farther out the origin's direction.
    const Case cases[] = {{3, 4, 0}, {3, 4, 30}, {-2, 1, -120}, {50, -7, 30}, {-80, 2, 170}, {0, 0, 45}, {20, 5, -90}};
    for (const Case& c : cases) {
        // F is reused from case to case, so the setter must replace what the previous pose left
        // behind.
        F.SetPlanarPose(c.x, c.z, c.heading);
        double x = 0;
        double z = 0;
        double heading = 0;
        EXPECT_TRUE(F.GetPlanarPose(x, z, heading, 1e-9, 1e-9)) << c.x << " " << c.z << " " << c.heading;
        EXPECT_NEAR(x, c.x, 1e-9) << c.heading;
        EXPECT_NEAR(z, c.z, 1e-12) << c.heading;
        EXPECT_NEAR(heading, c.heading, 1e-9) << c.x;
    }

    // A tilt out of the plane, or an origin off it, does not fit the model; the outputs are
    // written all the same.
    F.SetPlanarPose(3, 4, 30);
    // The tilt of 0.01 rad is ten times the limit of 1e-3, so the model is refused, while the
    // heading moves by far less than its bound.
    Frame tilted(Frame::FromRollPitchYaw(0.01, 0, 0) * F);
    double x = 0;
    double z = 0;
    double heading = 0;
    EXPECT_FALSE(tilted.GetPlanarPose(x, z, heading, 1e-3, 1e-3));
    EXPECT_NEAR(heading, 30, 1e-3);
    Frame lifted(F);
    // A shift of length 0.5 at the 30 degree heading: 0.25 in x and about 0.433 in y.
    lifted(0, 3) += 0.5 * std::sin(kPi / 6);
    lifted(1, 3) += 0.5 * std::cos(kPi / 6);
    EXPECT_FALSE(lifted.GetPlanarPose(x, z, heading, 1e-3, 1e-3));
    // Raising the first limit to 1.0 accepts the shift of 0.5, so that limit concerns the origin.
    // The rotation was not touched and still meets the second one.
    EXPECT_TRUE(lifted.GetPlanarPose(x, z, heading, 1.0, 1e-3));
    EXPECT_NEAR(heading, 30, 1e-9);
}

TEST(Frame, CylindricalPoseRoundTrip)
{
    double azimuth = 0;
    double height = 0;
    double camber = 0;
    double radius = 0;
    double spin = 0;
    const Frame F = Frame::FromCylindricalPose(0.3, 5, 0, 100, 0);
    // The height of 5 does not come back: with camber 0 the z axis is upright, the height is
    // reported as 0 and the spin is recovered instead.
    EXPECT_EQ(F.GetCylindricalPose(azimuth, height, camber, radius, spin, 1e-6, 1e-3), 1);
    EXPECT_NEAR(azimuth, 0.3, 1e-14);
    EXPECT_NEAR(height, 0.0, 1e-14);
    EXPECT_NEAR(camber, 0.0, 1e-14);
    EXPECT_NEAR(radius, 100.0, 1e-12);
    EXPECT_NEAR(spin, 0.0, 1e-14);

    // The steer-camber-spin composition of the orientation conventions.
    Frame G;
    G.SetCylindricalPose(0.8, 0, 0.1, 20, -0.2);
    FltMatrix angles;
    G.GetOrientation(12, angles);
    // Convention 12 returns its angles in the order azimuth, camber, spin, so both descriptions of
    // the rotation must agree.
    EXPECT_TRUE(angles.IsEqual(M({{0.8}, {0.1}, {-0.2}}), 1e-14));
    EXPECT_TRUE(Vector(G, 3).IsEqual(Vector(20 * std::cos(0.8), 20 * std::sin(0.8), 0, 1), 1e-14));
    // The last argument separates the two ways of reading the pose. A camber of 0.1 is below 0.5,
    // so the frame counts as upright and its spin is recovered.
    G.GetCylindricalPose(azimuth, height, camber, radius, spin, 1e-6, 0.5);
    EXPECT_NEAR(azimuth, 0.8, 1e-14);
    EXPECT_NEAR(camber, 0.1, 1e-14);
    EXPECT_NEAR(spin, -0.2, 1e-14);
    EXPECT_NEAR(radius, 20, 1e-12);

    // A z axis closer to the horizontal: spin 0, height where it meets the radial plane.
    for (double c : {kPi / 2, 1.2, 2.0}) {
        // These cambers lie beyond the limit of 0.1, so now the height of 7 comes back and the
        // spin is set to exactly 0. The value 2.0 shows that a camber past a quarter turn is kept
        // as it is.
        const Frame H = Frame::FromCylindricalPose(-2.5, 7, c, 30, 0);
        H.GetCylindricalPose(azimuth, height, camber, radius, spin, 1e-6, 0.1);
        EXPECT_EQ(spin, 0.0);
        EXPECT_NEAR(camber, c, 1e-14);
        EXPECT_NEAR(azimuth, -2.5, 1e-14);
        EXPECT_NEAR(height, 7, 1e-12);
        EXPECT_NEAR(radius, 30, 1e-12);
    }

    // A block slightly off orthonormal never makes the spin NaN.
    Frame off;
    // An element of 1 + 1e-9 lies outside the domain of the arcsine. The limit of 1.6 exceeds
    // pi/2, so even this nearly horizontal z axis takes the branch that computes a spin, which
    // must end at pi/2.
    off(0, 2) = 1.0 + 1e-9;
    off(2, 2) = 1e-3;
    off(0, 3) = 1;
    off.GetCylindricalPose(azimuth, height, camber, radius, spin, 1e-6, 1.6);
    EXPECT_NEAR(spin, kPi / 2, 1e-15);
}
