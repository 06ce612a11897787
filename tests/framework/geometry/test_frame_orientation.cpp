// Conversions of a frame's rotation block, checked against Eigen's own rotations on random
// orientations and near the singular ones (gimbal locks and half turns). Tolerances:
// - compositions and regular extractions are exact to rounding (1e-12);
// - a three-angle extraction takes its degenerate branch below the convention's threshold
//   (roll-pitch-yaw 1e-6, zyz and alpha-beta-gamma 1e-10), where the block is rebuilt only to
//   about that threshold;
// - the rotation vector comes from asin of the quaternion's vector length, which near a half
//   turn resolves the angle only to a few times the square root of the machine epsilon.
#include "framework/geometry/EigenBridge.h"
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/Frame.h"
#include "geometry/FrameOrientation.h"
#include "geometry/OrientationConvention.h"
#include "geometry/Translation.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kPi = std::acos(-1.0);
constexpr double kExact = 1e-12;
constexpr double kHalfTurnAngle = 1e-7;

Eigen::Matrix3d About(int axis, double angle)
{
    return Eigen::AngleAxisd(angle, Eigen::Vector3d::Unit(axis)).toRotationMatrix();
}

constexpr int X = 0;
constexpr int Y = 1;
constexpr int Z = 2;

using Compose = std::function<void(FltMatrix&, double, double, double)>;
using Extract = std::function<void(const FltMatrix&, double&, double&, double&)>;

// A three-angle convention: the composition and extraction under test, Eigen's composition
// of the same angles, where the middle angle locks, the range in which an extraction gives
// the angles back, and the threshold of its degenerate branch.
struct Convention {
    std::string name;
    int number;
    Compose compose;
    Extract extract;
    std::function<Eigen::Matrix3d(double, double, double)> reference;
    std::vector<double> locks;
    double middleLow, middleHigh;  // regular range of the middle angle (open)
    double lastLimit;              // the last angle comes back when within +-lastLimit
    double lockTolerance;
};

std::vector<Convention> Conventions()
{
    const double h = kPi / 2;
    return {
        {"roll-pitch-yaw", 3, RollPitchYawToRotationMatrix, RotationMatrixToRollPitchYaw,
         [](double r, double p, double y) -> Eigen::Matrix3d { return About(Z, y) * About(Y, p) * About(X, r); },
         {-h, h}, -h, h, kPi, 4e-6},
        {"zyz-euler", 4, ZyzEulerToRotationMatrix, RotationMatrixToZyzEuler,
         [](double a, double b, double c) -> Eigen::Matrix3d { return About(Z, a) * About(Y, b) * About(Z, c); },
         {0, kPi}, 0, kPi, kPi, 1e-9},
        {"zxy-euler", 5, ZxyEulerToRotationMatrix, RotationMatrixToZxyEuler,
         [](double a, double b, double c) -> Eigen::Matrix3d { return About(Z, a) * About(X, b) * About(Y, c); },
         {-h, h}, -h, h, kPi, 1e-9},
        {"abc-rcm", 6, AbcRcmToRotationMatrix, RotationMatrixToAbcRcm,
         [](double a, double b, double c) -> Eigen::Matrix3d { return About(Z, a) * About(Y, -b) * About(X, c); },
         {-h, h}, -h, h, kPi, 4e-6},
        {"abc-krc", 7, AbcKrcToRotationMatrix, RotationMatrixToAbcKrc,
         [](double a, double b, double c) -> Eigen::Matrix3d { return About(Z, a) * About(Y, b) * About(X, c); },
         {-h, h}, -h, h, kPi, 4e-6},
        {"alpha-beta-gamma", 8, AlphaBetaGammaToRotationMatrix, RotationMatrixToAlphaBetaGamma,
         [](double a, double b, double c) -> Eigen::Matrix3d { return About(X, a) * About(Y, b) * About(Z, c); },
         {-h, h}, -h, h, h, 1e-9},
        {"yzx-euler", 11, YzxEulerToRotationMatrix, RotationMatrixToYzxEuler,
         [](double a, double b, double c) -> Eigen::Matrix3d { return About(Y, a) * About(Z, b) * About(X, c); },
         {-h, h}, -h, h, kPi, 1e-9},
        {"steer-camber-spin", 12, ZxyEulerToRotationMatrix, RotationMatrixToZxyEuler,
         [](double a, double b, double c) -> Eigen::Matrix3d { return About(Z, a) * About(X, b) * About(Y, c); },
         {-h, h}, -h, h, kPi, 1e-9},
    };
}

double Uniform(double low, double high)
{
    return low + (high - low) * std::rand() / RAND_MAX;
}

Eigen::Matrix3d RandomRotation()
{
    return Eigen::Quaterniond(Eigen::Vector4d::Random().normalized()).toRotationMatrix();
}

FltMatrix Matrix3(const Eigen::Matrix3d& r)
{
    return FromEigen(r);
}

Eigen::Vector4d Quaternion(const FltMatrix& q)
{
    return Eigen::Vector4d(q[0], q[1], q[2], q[3]);
}

// Eigen's quaternion of r in our element order, with w >= 0.
Eigen::Vector4d ReferenceQuaternion(const Eigen::Matrix3d& r)
{
    const Eigen::Quaterniond q(r);
    const Eigen::Vector4d v(q.x(), q.y(), q.z(), q.w());
    return q.w() < 0 ? Eigen::Vector4d(-v) : v;
}

::testing::AssertionResult NearUpToSign(const Eigen::VectorXd& a, const Eigen::VectorXd& b, double tol)
{
    if (Near(a, b, tol))
        return ::testing::AssertionSuccess();
    return Near(a, -b, tol);
}

bool Finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

}

TEST(RotationConversion, CompositionsAgreeWithEigen)
{
    std::srand(71);
    for (const Convention& c : Conventions()) {
        for (int i = 0; i < 100; ++i) {
            const double a = Uniform(-4, 4), b = Uniform(-4, 4), d = Uniform(-4, 4);
            FltMatrix R;
            c.compose(R, a, b, d);
            ASSERT_EQ(Shape(R), "3x3");
            EXPECT_TRUE(Near(Block3(R), c.reference(a, b, d), 1e-15)) << c.name;
        }
    }
}

TEST(RotationConversion, ExtractionsInvertTheCompositions)
{
    std::srand(73);
    for (const Convention& c : Conventions()) {
        for (int i = 0; i < 200; ++i) {
            const double a = Uniform(-kPi, kPi);
            const double b = Uniform(c.middleLow, c.middleHigh);
            const double d = Uniform(-c.lastLimit, c.lastLimit);
            FltMatrix R;
            c.compose(R, a, b, d);
            double ea, eb, ed;
            c.extract(R, ea, eb, ed);
            EXPECT_NEAR(ea, a, kExact) << c.name;
            EXPECT_NEAR(eb, b, kExact) << c.name;
            EXPECT_NEAR(ed, d, kExact) << c.name;

            // Any rotation, from Eigen: the angles rebuild it.
            const Eigen::Matrix3d r = RandomRotation();
            c.extract(Matrix3(r), ea, eb, ed);
            EXPECT_TRUE(Near(c.reference(ea, eb, ed), r, kExact)) << c.name;
            // Of the two solutions, the one with the middle angle in its range; for
            // alpha-beta-gamma the one with gamma within +-pi/2.
            if (c.lastLimit < kPi) {
                EXPECT_LE(std::fabs(ed), c.lastLimit + 1e-15) << c.name;
            } else {
                EXPECT_GE(eb, c.middleLow - 1e-15) << c.name;
                EXPECT_LE(eb, c.middleHigh + 1e-15) << c.name;
            }
        }
    }
}

TEST(RotationConversion, GimbalLocksRebuildTheRotationToTheBranchThreshold)
{
    std::srand(79);
    for (const Convention& c : Conventions()) {
        for (double lock : c.locks) {
            for (double offset : {0.0, 1e-12, -1e-12, 1e-10, -1e-9, 1e-7, -1e-6, 1e-6, 1e-5, -1e-3}) {
                const double b = lock + offset;
                const double a = Uniform(-3, 3), d = Uniform(-3, 3);
                const Eigen::Matrix3d r = c.reference(a, b, d);
                const std::string name = c.name + " at " + std::to_string(lock) + " + " + std::to_string(offset);
                double ea, eb, ed;
                c.extract(Matrix3(r), ea, eb, ed);
                ASSERT_TRUE(Finite({ea, eb, ed})) << name;
                EXPECT_TRUE(Near(c.reference(ea, eb, ed), r, c.lockTolerance)) << name;
                // The same rotation after a trip through a quaternion, which leaves rounding
                // noise in the elements that vanish at the lock.
                if (std::fabs(offset) >= 1e-5) {
                    FltMatrix R;
                    QuaternionToRotationMatrix(R, FromEigen(ReferenceQuaternion(r)));
                    c.extract(R, ea, eb, ed);
                    EXPECT_TRUE(Near(c.reference(ea, eb, ed), r, c.lockTolerance)) << name << " via a quaternion";
                }
            }
        }
    }
}

TEST(RotationConversion, SlightlyNonOrthonormalInputNeverGivesNotANumber)
{
    // Scaled a little beyond a rotation, at the locks and half turns, where the arguments of
    // asin and sqrt reach 1.
    std::vector<Eigen::Matrix3d> rotations;
    for (const Convention& c : Conventions())
        for (double lock : c.locks)
            rotations.push_back(c.reference(0.3, lock, -0.2));
    for (int axis : {X, Y, Z})
        rotations.push_back(About(axis, kPi));
    rotations.push_back(Eigen::AngleAxisd(kPi, Eigen::Vector3d(1, 1, 1).normalized()).toRotationMatrix());
    for (const Eigen::Matrix3d& r : rotations) {
        for (double scale : {1.0 + 1e-9, 1.0 - 1e-9, 1.0 + 1e-6}) {
            const FltMatrix R = Matrix3(r * scale);
            for (const Convention& c : Conventions()) {
                double a, b, d;
                c.extract(R, a, b, d);
                EXPECT_TRUE(Finite({a, b, d})) << c.name << " scale " << scale << "\n" << r;
            }
            FltArray q(4);
            RotationMatrixToQuaternion(R, q);
            Vector v;
            RotationMatrixToScrew(R, v);
            EXPECT_TRUE(Finite({q[0], q[1], q[2], q[3], v[0], v[1], v[2]})) << "scale " << scale << "\n" << r;
        }
    }
}

TEST(RotationConversion, QuaternionsAgainstEigen)
{
    std::srand(83);
    for (int i = 0; i < 500; ++i) {
        const Eigen::Matrix3d r = RandomRotation();
        FltArray q(4);
        RotationMatrixToQuaternion(Matrix3(r), q);
        EXPECT_GE(q[3], 0.0);
        EXPECT_TRUE(Near(Quaternion(q), ReferenceQuaternion(r), kExact));
        FltMatrix R;
        QuaternionToRotationMatrix(R, q);
        EXPECT_TRUE(Near(Block3(R), r, kExact));

        // Any quaternion, of any length, is normalised first.
        const Eigen::Vector4d raw = Eigen::Vector4d::Random() * 3;
        QuaternionToRotationMatrix(R, FromEigen(raw));
        EXPECT_TRUE(Near(Block3(R), Eigen::Quaterniond(raw(3), raw(0), raw(1), raw(2)).normalized().toRotationMatrix(), kExact));
    }
}

TEST(RotationConversion, QuaternionsOfHalfTurns)
{
    std::srand(89);
    for (int i = 0; i < 100; ++i) {
        const Eigen::Vector3d axis = Eigen::Vector3d::Random().normalized();
        for (double offset : {0.0, 1e-12, 1e-9, 1e-6, 1e-3}) {
            const Eigen::Matrix3d r = Eigen::AngleAxisd(kPi - offset, axis).toRotationMatrix();
            FltArray q(4);
            RotationMatrixToQuaternion(Matrix3(r), q);
            EXPECT_TRUE(NearUpToSign(Quaternion(q), ReferenceQuaternion(r), kExact)) << offset;
            FltMatrix R;
            QuaternionToRotationMatrix(R, q);
            EXPECT_TRUE(Near(Block3(R), r, kExact)) << offset;
        }
    }
}

TEST(RotationConversion, RotationVectorsAgainstEigen)
{
    std::srand(97);
    for (int i = 0; i < 300; ++i) {
        const Eigen::Vector3d axis = Eigen::Vector3d::Random().normalized();
        for (double angle : {Uniform(0, kPi), 1e-7, 1e-5 * Uniform(0.5, 2), kPi - 1e-3, kPi - 1e-9, kPi}) {
            const Eigen::AngleAxisd reference(angle, axis);
            const Eigen::Matrix3d r = reference.toRotationMatrix();
            FltMatrix v(4, 1);
            RotationMatrixToScrew(Matrix3(r), v);
            EXPECT_EQ(v[3], 0.0);
            const Eigen::Vector3d got(v[0], v[1], v[2]);
            const double tol = angle > 3 ? kHalfTurnAngle : kExact;
            // A half turn about an axis is the half turn about the opposite one.
            if (angle == kPi)
                EXPECT_TRUE(NearUpToSign(got, angle * axis, tol)) << angle;
            else
                EXPECT_TRUE(Near(got, angle * axis, tol)) << angle;
            FltMatrix R;
            ScrewToRotationMatrix(R, v);
            EXPECT_TRUE(Near(Block3(R), r, tol)) << angle;

            FltMatrix direct;
            ScrewToRotationMatrix(direct, FromEigen(angle * axis));
            EXPECT_TRUE(Near(Block3(direct), r, kExact)) << angle;
        }
    }
}

TEST(RotationConversion, EdgeCasesOfTheQuaternion)
{
    struct Case {
        std::string name;
        FltMatrix R;
        std::vector<double> q;
    };
    const Case cases[] = {
        {"identity", Eye(3, 3), {0, 0, 0, 1}},
        {"half turn about x", M({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), {-1, 0, 0, 0}},
        {"half turn about z", M({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), {0, 0, -1, 0}},
    };
    for (const Case& c : cases) {
        FltMatrix q;
        RotationMatrixToQuaternion(c.R, q);
        EXPECT_EQ(Shape(q), "4x1") << c.name;
        EXPECT_EQ(Elements(q), c.q) << c.name;
    }

    // Three quarter turns about z are a quarter turn back.
    FltMatrix R;
    ZyzEulerToRotationMatrix(R, 3 * kPi / 2, 0, 0);
    FltMatrix q;
    RotationMatrixToQuaternion(R, q);
    EXPECT_GE(q[3], 0.0);
    FltMatrix v;
    RotationMatrixToScrew(R, v);
    EXPECT_EQ(Shape(v), "4x1");
    EXPECT_TRUE(Near(ToEigen(v), Eigen::Vector4d(0, 0, -kPi / 2, 0), kExact));

    QuaternionToRotationMatrix(R, M({{0, 0, 0, 0}}));
    EXPECT_EQ(R, FltMatrix(Eye(3, 3)));
    QuaternionToRotationMatrix(R, M({{0, 0, 0, 2}}));
    EXPECT_EQ(R, FltMatrix(Eye(3, 3)));
    // Within 1e-10 of unit length the components are used as they are.
    const double x = std::sin(0.5) * (1 + 4e-12);
    QuaternionToRotationMatrix(R, M({{x, 0, 0, std::cos(0.5) * (1 + 4e-12)}}));
    EXPECT_EQ(R(1, 1), 1.0 - 2.0 * (x * x));

    // The rotation block of a frame is written in place; the rest stays.
    Frame f(Translation(1, 2, 3));
    QuaternionToRotationMatrix(f, M({{0, 0, 1, 0}}));
    EXPECT_EQ(f, M({{-1, 0, 0, 1}, {0, -1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}}));
}

TEST(RotationConversion, EdgeCasesOfTheAngles)
{
    double a, b, c;
    FltMatrix R;
    RollPitchYawToRotationMatrix(R, 0.1, 0.2, 0.3);
    RotationMatrixToRollPitchYaw(R, a, b, c);
    EXPECT_NEAR(a, 0.1, kExact);
    EXPECT_NEAR(b, 0.2, kExact);
    EXPECT_NEAR(c, 0.3, kExact);

    RollPitchYawToRotationMatrix(R, 0.1, kPi / 2, 0.3);
    RotationMatrixToRollPitchYaw(R, a, b, c);
    EXPECT_NEAR(a, -0.2, kExact);
    EXPECT_NEAR(b, kPi / 2, kExact);
    EXPECT_EQ(c, 0.0);

    RotationMatrixToZxyEuler(M({{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}), a, b, c);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, kPi / 2);
    EXPECT_EQ(c, 0.0);

    AlphaBetaGammaToRotationMatrix(R, 0.3, 0.4, 2.0);
    RotationMatrixToAlphaBetaGamma(R, a, b, c);
    EXPECT_LE(std::fabs(c), kPi / 2);
    EXPECT_GT(std::fabs(b), kPi / 2);
    FltMatrix back;
    AlphaBetaGammaToRotationMatrix(back, a, b, c);
    EXPECT_TRUE(Near(ToEigen(back), ToEigen(R), kExact));
}

TEST(FrameOrientation, EveryConventionRoundTripsThroughTheFrame)
{
    std::srand(101);
    for (int convention = 1; convention <= 12; ++convention) {
        for (int i = 0; i < 20; ++i) {
            Frame f(Frame::FromQuaternion(FromEigen(Eigen::Vector4d::Random())));
            f(0, 3) = 7;
            FltMatrix values;
            ASSERT_EQ(f.GetOrientation(convention, values), 1) << convention;
            EXPECT_EQ(values.GetNumberOfElements(), OrientationComponentCount(convention));
            Frame g(Translation(7, 0, 0));
            ASSERT_EQ(g.SetOrientation(convention, values), 1) << convention;
            EXPECT_TRUE(Near(ToEigen(g), ToEigen(f), 1e-12)) << OrientationConventionName(convention);
        }
    }
}

TEST(FrameOrientation, DispatchRefusesUnknownConventionsAndWrongCounts)
{
    Frame f;
    EXPECT_EQ(f.SetOrientation(1, M({{1, 2, 3}})), 0);
    EXPECT_EQ(f, Frame());
    for (int convention : {0, 13, -1, -2147483647 - 1}) {
        EXPECT_EQ(f.SetOrientation(convention, M({{0, 0, 0, 1}})), 0) << convention;
        EXPECT_EQ(f.SetOrientation(convention, FltMatrix()), 0) << convention;
        EXPECT_EQ(f, Frame());
    }

    ASSERT_EQ(f.SetOrientation(9, M({{1, 2, 3, 4, 5, 6, 7, 8, 9}})), 1);
    EXPECT_EQ(FltMatrix(f.GetRotationMatrix()), M({{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}));
    ASSERT_EQ(f.SetOrientation(10, M({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})), 1);  // elements in storage order
    EXPECT_EQ(FltMatrix(f.GetRotationMatrix()), M({{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}));
    ASSERT_EQ(f.SetOrientation(10, M({{1, 2, 3, 4, 5, 6, 7, 8, 9}})), 1);
    EXPECT_EQ(FltMatrix(f.GetRotationMatrix()), M({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));

    FltMatrix values = M({{5, 6}});
    for (int convention : {13, -1, -2147483647 - 1}) {
        EXPECT_EQ(f.GetOrientation(convention, values), 0) << convention;
        EXPECT_EQ(values, M({{5, 6}}));
    }
    EXPECT_EQ(f.GetOrientation(0, values), 0);
    EXPECT_EQ(Shape(values), "0x0");
    // A matrix of the right count keeps its shape; another count becomes a column.
    FltMatrix row(1, 3);
    ASSERT_EQ(Frame().GetOrientation(3, row), 1);
    EXPECT_EQ(Shape(row), "1x3");
    FltMatrix wrong(2, 2);
    ASSERT_EQ(Frame().GetOrientation(2, wrong), 1);
    EXPECT_EQ(Shape(wrong), "3x1");
}

TEST(FrameOrientation, FramesBuiltFromARepresentation)
{
    const Frame q(Frame::FromQuaternion(M({{0, 0, std::sin(0.25), std::cos(0.25)}})));
    EXPECT_TRUE(Near(ToEigen(q), ToEigen(Frame::FromRollPitchYaw(0, 0, 0.5)), kExact));
    EXPECT_EQ(q.GetTranslation(), Vector(0, 0, 0, 1));
    EXPECT_TRUE(Near(ToEigen(Frame(Frame::FromScrew(Vector(0, 0, 0.5, 0)))), ToEigen(q), kExact));
    EXPECT_TRUE(Near(ToEigen(Frame(Frame::FromZyzEuler(0.2, 0, 0.3))), ToEigen(q), kExact));
    EXPECT_TRUE(Near(ToEigen(Frame(Frame::FromZxyEuler(0.5, 0, 0))), ToEigen(q), kExact));
    EXPECT_TRUE(Near(ToEigen(Frame(Frame::FromYzxEuler(0, 0.5, 0))), ToEigen(q), kExact));
    EXPECT_TRUE(Near(ToEigen(Frame(Frame::FromAlphaBetaGamma(0, 0, 0.5))), ToEigen(q), kExact));
    EXPECT_TRUE(Near(ToEigen(Frame(Frame::FromAbcKrc(0.5, 0, 0))), ToEigen(q), kExact));
    EXPECT_TRUE(Near(ToEigen(Frame(Frame::FromAbcRcm(0, 0.5, 0))), ToEigen(Frame::FromRollPitchYaw(0, -0.5, 0)), kExact));

    EXPECT_TRUE(Near(ToEigen(q.GetQuaternion()), Eigen::Vector4d(0, 0, std::sin(0.25), std::cos(0.25)), kExact));
    const Vector screw = q.GetScrew();
    EXPECT_TRUE(Near(ToEigen(screw), Eigen::Vector4d(0, 0, 0.5, 0), kExact));
}

TEST(FrameOrientation, RatesAgainstANumericalDerivative)
{
    const Frame still(Frame::FromQuaternionRate(M({{0, 0, 0, 1}}), M({{0, 0, 0, 0}})));
    EXPECT_EQ(still, FltMatrix(Zeros(4, 4)));
    EXPECT_EQ(Elements(FltMatrix(still.GetQuaternionRate(M({{0, 0, 0, 1}})))), (std::vector<double>{0, 0, 0, 0}));
    const Frame spin(Frame::FromQuaternionRate(M({{0, 0, 0, 1}}), M({{0, 0, 0.5, 0}})));
    EXPECT_EQ(spin(1, 0), 1.0);
    EXPECT_EQ(spin(0, 1), -1.0);

    std::srand(103);
    for (int i = 0; i < 100; ++i) {
        const Eigen::Vector4d q = Eigen::Vector4d::Random().normalized();
        // A rate that keeps the length: no component along q.
        Eigen::Vector4d dq = Eigen::Vector4d::Random();
        dq -= dq.dot(q) * q;
        const auto rotation = [&](double t) {
            const Eigen::Vector4d p = (q + t * dq).normalized();
            return Eigen::Quaterniond(p(3), p(0), p(1), p(2)).toRotationMatrix();
        };
        const double h = 1e-6;
        const Eigen::Matrix3d numeric = (rotation(h) - rotation(-h)) / (2 * h);
        FltMatrix D(4, 4);
        QuaternionRateToFrameRate(D, FromEigen(q), FromEigen(dq));
        EXPECT_TRUE(Near(Block3(D), numeric, 1e-8));
        EXPECT_TRUE(Near(ToEigen(D).col(3), Eigen::Vector4d::Zero(), 0.0));

        // The inverse at q and at -q, the same rotation: -dq gives the same frame rate, and
        // the largest component of q has each sign once.
        for (const double sign : {1.0, -1.0}) {
            const Frame rate(Frame::FromQuaternionRate(FromEigen(sign * q), FromEigen(sign * dq)));
            const FltMatrix back(rate.GetQuaternionRate(FromEigen(sign * q)));
            EXPECT_TRUE(Near(ToEigen(back), sign * dq, 1e-12)) << "q " << (sign * q).transpose();
        }
    }
}

TEST(FrameOrientation, QuaternionRateOfABodyTurnForEveryPivot)
{
    // A body that turns at omega (rad/s, in its own axes) has the frame rate R [omega]x and
    // the quaternion rate q (0, omega) / 2 (Hamilton product). The quaternions are those the
    // library gives for the rotation, so w >= 0 and the largest component is negative in
    // every case but the last two.
    struct Case {
        const char* name;
        Eigen::Matrix3d rotation;
        Eigen::Vector3d omega;
    };
    const double nearHalf = 170.0 * kPi / 180.0;
    const Case cases[] = {
        {"170 degrees about -x", About(X, -nearHalf), {0, 0, 1}},
        {"170 degrees about -y", About(Y, -nearHalf), {1, 0, 0}},
        {"170 degrees about -z", About(Z, -nearHalf), {0.3, -0.2, 0.5}},
        {"half turn about x", Eigen::Vector3d(1, -1, -1).asDiagonal().toDenseMatrix(), {0, 1, 0}},
        {"half turn about z", Eigen::Vector3d(-1, -1, 1).asDiagonal().toDenseMatrix(), {1, 0, 2}},
        {"oblique 170 degrees", Eigen::AngleAxisd(nearHalf, Eigen::Vector3d(-1, 2, -3).normalized()).toRotationMatrix(),
         {-1, 0.5, 0.25}},
        {"10 degrees about x", About(X, kPi / 18), {0, 0, 1}},
        {"identity", Eigen::Matrix3d::Identity(), {1, 2, 3}},
    };
    for (const Case& c : cases) {
        FltMatrix q;
        RotationMatrixToQuaternion(Matrix3(c.rotation), q);
        const Eigen::Quaterniond unit(q[3], q[0], q[1], q[2]);
        const Eigen::Quaterniond product = unit * Eigen::Quaterniond(0, c.omega(0), c.omega(1), c.omega(2));
        const Eigen::Vector4d expected = 0.5 * product.coeffs();  // x, y, z, w
        Eigen::Matrix3d skew;
        skew << 0, -c.omega(2), c.omega(1), c.omega(2), 0, -c.omega(0), -c.omega(1), c.omega(0), 0;
        FltMatrix D;
        D.Zeros(4, 4);
        D.SetSubMatrix(0, 0, Matrix3(c.rotation * skew));

        FltMatrix dq;
        FrameRateToQuaternionRate(D, q, dq);
        EXPECT_TRUE(Near(ToEigen(dq), expected, kExact)) << c.name;
        const Frame rate(Frame::FromQuaternionRate(q, dq));
        EXPECT_TRUE(Near(Block3(rate), Block3(D), kExact)) << c.name;
    }
}

TEST(Alignment, AnglesQuaternionsAndRotationVectors)
{
    double x = -3.0;
    AlignAngle(3.0, &x, 2 * kPi);
    EXPECT_EQ(x, -3.0 + 2 * kPi);
    x = 10.0;
    AlignAngle(0.0, &x, 4.0);
    EXPECT_EQ(x, 2.0);

    FltMatrix q = M({{0.1, 0.2, 0.3, -0.9}});
    AlignQuaternion(M({{0, 0, 0, 1}}), &q);
    EXPECT_EQ(q, M({{-0.1, -0.2, -0.3, 0.9}}));
    AlignQuaternion(M({{0, 0, 0, 1}}), &q);
    EXPECT_EQ(q, M({{-0.1, -0.2, -0.3, 0.9}}));

    FltMatrix v = M({{0, 0, 3.0 - 2 * kPi}});
    AlignScrew(M({{0, 0, 3.0}}), &v);
    EXPECT_NEAR(v[2], 3.0, 1e-15);
    FltMatrix zero = M({{0, 0, 0}});
    AlignScrew(M({{0, 0, 3.0}}), &zero);
    EXPECT_EQ(zero, M({{0, 0, 0}}));
    // The aligned vector is the same rotation.
    std::srand(107);
    for (int i = 0; i < 20; ++i) {
        const Eigen::Vector3d axis = Eigen::Vector3d::Random().normalized();
        FltMatrix w = FromEigen(axis * Uniform(-3, 3));
        const FltMatrix before(Frame::FromScrew(w));
        AlignScrew(FromEigen(axis * Uniform(5, 20)), &w);
        EXPECT_TRUE(Near(ToEigen(Frame(Frame::FromScrew(w))), ToEigen(before), 1e-12));
    }
}

TEST(Alignment, ThreeAngleSetsFollowTheirReference)
{
    // Tait-Bryan set (a, b, c) of Rz(a) Ry(b) Rx(c), that is yaw, pitch and roll.
    const auto compose = [](double a, double b, double c) {
        FltMatrix R;
        RollPitchYawToRotationMatrix(R, c, b, a);
        return ToEigen(R);
    };
    const auto extract = [](const Eigen::MatrixXd& r, double* a, double* b, double* c) {
        RotationMatrixToRollPitchYaw(FromEigen(r), *c, *b, *a);
    };

    // The other branch: a middle angle beyond pi/2, as a continuous motion may reach.
    double a, b, c;
    extract(compose(1.0, 2.5, 0.5), &a, &b, &c);
    EXPECT_LT(b, kPi / 2);
    AlignAnglesTaitBryan(1.0, 2.5, 0.5, &a, &b, &c);
    EXPECT_NEAR(a, 1.0, kExact);
    EXPECT_NEAR(b, 2.5, kExact);
    EXPECT_NEAR(c, 0.5, kExact);

    // A gimbal lock: only a - c is determined, the rest comes from the reference.
    extract(compose(0.4, kPi / 2, 0.1), &a, &b, &c);
    EXPECT_EQ(a, 0.0);
    AlignAnglesTaitBryan(0.4, kPi / 2, 0.1, &a, &b, &c);
    EXPECT_NEAR(a, 0.4, kExact);
    EXPECT_NEAR(c, 0.1, kExact);

    // Whole turns toward the reference.
    a = 0.1 + 4 * kPi, b = 0.2 - 2 * kPi, c = 0.3 + 2 * kPi;
    AlignAnglesTaitBryan(0.1, 0.2, 0.3, &a, &b, &c);
    EXPECT_NEAR(a, 0.1, kExact);
    EXPECT_NEAR(b, 0.2, kExact);
    EXPECT_NEAR(c, 0.3, kExact);

    // A lock is seen from both sides of the middle angle.
    for (double offset : {-1e-4, 1e-4}) {
        a = 0.0, b = kPi / 2 + offset, c = 0.0;
        AlignAnglesTaitBryan(0.5, kPi / 2, 0.5, &a, &b, &c);
        EXPECT_NEAR(a, 0.5, kExact) << offset;
        EXPECT_NEAR(c, 0.5, kExact) << offset;
        a = 0.0, b = -kPi / 2 + offset, c = 0.0;
        AlignAnglesTaitBryanSwapped(0.5, -kPi / 2, 0.5, &a, &b, &c);
        EXPECT_NEAR(a, 0.5, kExact) << offset;
        EXPECT_NEAR(c, 0.5, kExact) << offset;
        a = 0.0, b = kPi + offset, c = 0.0;
        AlignAnglesEuler(0.5, kPi, 0.5, &a, &b, &c);
        EXPECT_NEAR(a, 0.5, kExact) << offset;
        EXPECT_NEAR(c, 0.5, kExact) << offset;
    }

    // The pivot on the third angle.
    extract(compose(0.4, kPi / 2, 0.1), &a, &b, &c);
    AlignAnglesTaitBryanLast(0.4, kPi / 2, 0.1, &a, &b, &c);
    EXPECT_NEAR(a, 0.4, kExact);
    EXPECT_NEAR(c, 0.1, kExact);
    a = 1.0, b = kPi - 2.5, c = 0.5 + kPi;
    AlignAnglesTaitBryanLast(1.0 + kPi, 2.5, 0.5, &a, &b, &c);
    EXPECT_NEAR(a, 1.0 + kPi, kExact);
    EXPECT_NEAR(b, 2.5, kExact);
    EXPECT_NEAR(c, 0.5, kExact);
    a = 0.1, b = 0.2 + 2 * kPi, c = 0.3;
    AlignAnglesTaitBryanLastNegated(0.1, -0.2, 0.3, &a, &b, &c);
    EXPECT_NEAR(b, -0.2, kExact);

    // A proper Euler set switches its branch by negating the middle angle.
    a = kPi, b = -0.5, c = kPi;
    AlignAnglesEuler(0, 0.5, 0, &a, &b, &c);
    EXPECT_NEAR(a, 0.0, kExact);
    EXPECT_NEAR(b, 0.5, kExact);
    EXPECT_NEAR(c, 0.0, kExact);
    a = 0.0, c = 0.0;
    AlignGimbalLockEuler(1e-5, 0.3, 0.1, &a, &c);
    EXPECT_NEAR(a, 0.1, kExact);
    EXPECT_NEAR(c, -0.1, kExact);
    a = 0.0, c = 0.0;
    AlignGimbalLockEuler(0.5, 0.3, 0.1, &a, &c);
    EXPECT_EQ(a, 0.0);
}
