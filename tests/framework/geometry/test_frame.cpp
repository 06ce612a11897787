/*
 * Compares 4 x 4 frames and translations with Eigen's isometries and with values worked out by
 * hand. A random test builds an Eigen transform, copies its matrix into a Frame, runs the same
 * operation on both sides and compares the results within a rounding tolerance. The bottom-right
 * element of a frame and the weight of a vector decide whether a translation takes part: 1 for
 * placed frames and points, 0 for rates and directions. The tests share no objects, and those with
 * random input seed std::rand first, from which Eigen's Random() draws, so a failure repeats.
 */
#include "framework/geometry/EigenBridge.h"
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/Frame.h"
#include "geometry/FrameSet.h"
#include "geometry/Translation.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace {

const double kPi = std::acos(-1.0);

// A random rigid transform, as Eigen builds it.
Eigen::Isometry3d RandomIsometry()
{
    Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
    // Four random numbers scaled to length 1 form a unit quaternion, so the block is a proper
    // rotation up to rounding. Without the scaling it would carry a stretch, and the rigid
    // inverse, which relies on the transpose, would no longer match.
    t.linear() = Eigen::Quaterniond(Eigen::Vector4d::Random().normalized()).toRotationMatrix();
    t.translation() = Eigen::Vector3d::Random() * 10;
    return t;
}

// Both sides of a comparison start from the same matrix, so a difference between them comes from
// the operation under test.
Frame FromIsometry(const Eigen::Isometry3d& t)
{
    return Frame(FromEigen(t.matrix()));
}

}

// Products of frames stay frames, a translation applied to points moves points.
static_assert(std::is_same<decltype(std::declval<Frame>() * std::declval<Frame>()), ReturnFrame>::value, "");
// The operand types alone choose the result type, so a plain matrix on the right gives a frame
// whatever values it holds at run time.
static_assert(std::is_same<decltype(std::declval<Frame>() * std::declval<FltMatrix>()), ReturnFrame>::value, "");
static_assert(std::is_same<decltype(std::declval<Translation>() * std::declval<Frame>()), ReturnFrame>::value, "");
static_assert(std::is_same<decltype(std::declval<Frame>() * std::declval<Translation>()), ReturnFrame>::value, "");
static_assert(std::is_same<decltype(std::declval<Translation>() * std::declval<Translation>()), ReturnFrame>::value, "");
// A Vector or VectorArray on the right selects the point result instead of the frame result.
static_assert(std::is_same<decltype(std::declval<Frame>() * std::declval<Vector>()), ReturnVectorArray>::value, "");
static_assert(std::is_same<decltype(std::declval<Translation>() * std::declval<VectorArray>()), ReturnVectorArray>::value, "");
static_assert(std::is_same<decltype(InverseTimes(std::declval<Frame>(), std::declval<Frame>())), ReturnFrame>::value, "");
static_assert(std::is_same<decltype(InverseTimes(std::declval<Translation>(), std::declval<Frame>())), ReturnFrame>::value, "");
static_assert(std::is_same<decltype(InverseTimes(std::declval<Frame>(), std::declval<Vector>())), ReturnVectorArray>::value, "");

TEST(Frame, ConstructionFromColumnsRotationAndTranslation)
{
    EXPECT_EQ(Frame(), FltMatrix(Eye(4, 4)));
    EXPECT_EQ(Translation(), FltMatrix(Eye(4, 4)));

    // Three-element columns are the x, y and z axes and the origin; the bottom row is filled in as
    // 0, 0, 0, 1.
    const Frame fromThree(M({{0}, {1}, {0}}), M({{-1}, {0}, {0}}), M({{0}, {0}, {1}}), M({{1}, {2}, {3}}));
    EXPECT_EQ(fromThree, M({{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}}));
    // The fourth elements, here 5, are dropped: the expected bottom row is still 0, 0, 0, 1.
    const Frame fromFour(M({{1}, {0}, {0}, {5}}), M({{0}, {1}, {0}, {5}}), M({{0}, {0}, {1}, {5}}), M({{1}, {2}, {3}, {5}}));
    EXPECT_EQ(fromFour, M({{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}}));

    const FltMatrix R = M({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(Frame(R, M({{1}, {2}, {3}})), fromThree);
    // Here, unlike with four separate columns, the fourth element of the translation is kept, so a
    // 0 ends up in the bottom-right corner and makes a frame without weight.
    EXPECT_EQ(Frame(R, M({{1}, {2}, {3}, {0}})), M({{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 0}}));
    EXPECT_EQ(FltMatrix(fromThree.GetRotationMatrix()), R);
    EXPECT_EQ(fromThree.GetTranslation(), Vector(1, 2, 3, 1));

    // Copying from a matrix takes its size; nothing is checked.
    EXPECT_EQ(Shape(Frame(M({{1, 2}}))), "1x2");
}

TEST(Frame, RigidInverseAndProducts)
{
    // A tolerance of 1e-300 leaves no room for rounding: inverting the identity has to give the
    // identity itself.
    EXPECT_TRUE(Frame(Frame().Inverse()).IsEqual(Frame(), 1e-300));
    Frame direction(Frame::FromRollPitchYaw(0.1, 0.2, 0.3));
    direction(0, 3) = 5;
    // With a corner of 0 the inverse must drop the translation: its last column is 0, 0, 0, 0,
    // whereas a corner of 1 would put the rotated -5 there.
    direction(3, 3) = 0;
    const Frame inverse(direction.Inverse());
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(inverse(r, 3), 0.0) << r;
    // Inverting in place reads and writes the same elements, so a value overwritten too early
    // would show as a difference from the separate result.
    Frame inPlace(direction);
    inPlace.Invert();
    EXPECT_EQ(inPlace, inverse);

    std::srand(43);
    for (int i = 0; i < 20; ++i) {
        const Eigen::Isometry3d ta = RandomIsometry();
        const Eigen::Isometry3d tb = RandomIsometry();
        const Frame a = FromIsometry(ta);
        const Frame b = FromIsometry(tb);
        EXPECT_TRUE(Near(ToEigen(Frame(a.Inverse())), ta.inverse().matrix(), 1e-13));
        EXPECT_TRUE(Near(ToEigen(Frame(a * a.Inverse())), Eigen::Matrix4d::Identity(), 1e-13));
        EXPECT_TRUE(Near(ToEigen(Frame(a * b)), (ta * tb).matrix(), 1e-13));
        // Division multiplies by the inverse of the right operand, InverseTimes by the inverse of
        // the left one. Translations reach 10 per component and pass through two steps, hence a
        // wider bound than for the single product.
        EXPECT_TRUE(Near(ToEigen(Frame(a / b)), (ta * tb.inverse()).matrix(), 1e-12));
        EXPECT_TRUE(Near(ToEigen(Frame(InverseTimes(a, b))), (ta.inverse() * tb).matrix(), 1e-12));
        // The copy keeps a intact, because the product a * b is formed again for the comparison,
        // which is exact and not within a tolerance.
        Frame c(a);
        c *= b;
        EXPECT_EQ(c, Frame(a * b));
    }
}

TEST(Frame, ApplicationToPointsAndDirections)
{
    std::srand(47);
    const Eigen::Isometry3d t = RandomIsometry();
    const Frame a = FromIsometry(t);
    // Two points of weight 1 and one direction of weight 0, one per column; the direction must be
    // turned but not shifted.
    const VectorArray P = Points({{1, 2, 3, 1}, {4, 5, 6, 1}, {1, 0, 0, 0}});
    const VectorArray moved(a * P);
    const Eigen::MatrixXd points = ToEigen(P).topLeftCorner(3, 2);
    // The reference for the points is R p + t, computed without any 4 x 4 product, so it does not
    // depend on how weights are handled.
    EXPECT_TRUE(Near(ToEigen(moved).topLeftCorner(3, 2), (t.linear() * points).colwise() + t.translation(), 1e-13));
    EXPECT_TRUE(Near(ToEigen(moved).col(2).head(3), t.linear() * Eigen::Vector3d(1, 0, 0), 1e-15));
    // The weight passes through a product with a frame unchanged, so a point stays a point and a
    // direction a direction. InverseTimes can therefore recover P from the moved set, weights
    // included.
    EXPECT_EQ(moved(3, 0), 1.0);
    EXPECT_EQ(moved(3, 2), 0.0);
    EXPECT_TRUE(Near(ToEigen(VectorArray(InverseTimes(a, moved))), ToEigen(P), 1e-13));

    Frame rate(a);
    // With the corner at 0 the whole bottom row is zero, so the product gives weight 0 even for
    // columns that came in with weight 1.
    rate(3, 3) = 0.0;
    const VectorArray weightless(rate * P);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(weightless(3, i), 0.0);
    // The inverse of a weightless frame applies the transposed rotation alone. The points of
    // weight 1 are not shifted back either, so one formula covers the three columns.
    const VectorArray back(InverseTimes(rate, P));
    EXPECT_TRUE(Near(ToEigen(back).topRows(3), t.linear().transpose() * ToEigen(P).topRows(3), 1e-13));
    EXPECT_EQ(back(3, 0), 0.0);

    const Translation tr(1, 2, 3);
    // For the first point, (1, 2, 3) + (1, 2, 3) = (2, 4, 6); the direction (1, 0, 0, 0) comes
    // back as it was.
    EXPECT_EQ(VectorArray(tr * P), Points({{2, 4, 6, 1}, {5, 7, 9, 1}, {1, 0, 0, 0}}));
    EXPECT_EQ(VectorArray(InverseTimes(tr, P)), Points({{0, 0, 0, 1}, {3, 3, 3, 1}, {1, 0, 0, 0}}));
    // The second argument is a column index counted from 0, so 1 picks the point (4, 5, 6).
    EXPECT_EQ(Translation(P, 1), Frame(Translation(4, 5, 6)));
    // The origin (0, 0, 0, 1) selects the last column of the frame, so the equality is exact.
    EXPECT_EQ(Vector(a * Vector(0, 0, 0, 1)), a.GetTranslation());
}

TEST(Frame, NearIdentityReadsOnlyTheUpperOffDiagonal)
{
    Frame f;
    // The offset 0.5 and the element 0.01 equal the limits passed below, which shows that a value
    // at its limit still counts as near. The 0.9 below the diagonal is far beyond the limit and
    // must not matter.
    f(0, 3) = 0.5;
    f(0, 1) = 0.01;
    f(1, 0) = 0.9;
    EXPECT_TRUE(f.IsNearIdentity(0.5, 0.01));
    // Each of the next two calls lowers one limit just below its value, so the translation and the
    // rotation limit are seen to act separately.
    EXPECT_FALSE(f.IsNearIdentity(0.49, 0.01));
    EXPECT_FALSE(f.IsNearIdentity(0.5, 0.0099));
    // Magnitudes are compared: -0.02 lies below 0.01 as a signed number, yet it is refused.
    f(1, 2) = -0.02;
    EXPECT_FALSE(f.IsNearIdentity(0.5, 0.01));
}

TEST(Frame, CheckRotationGivesTheNearestRotation)
{
    std::srand(53);
    for (int i = 0; i < 20; ++i) {
        Frame f = FromIsometry(RandomIsometry());
        const Frame original(f);
        // Noise of at most 0.01 per element spoils orthonormality but stays far from turning the
        // block into a reflection, so U V^T below has determinant +1.
        const Eigen::Matrix3d noise = Eigen::Matrix3d::Random() * 0.01;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                f(r, c) += noise(r, c);
        // For a block U S V^T the nearest orthogonal matrix is U V^T. It has to be computed before
        // IsRotation is called, since that call replaces the block of f by the repaired one.
        const Eigen::JacobiSVD<Eigen::Matrix3d> svd(Block3(f), Eigen::ComputeFullU | Eigen::ComputeFullV);
        const Eigen::Matrix3d nearest = svd.matrixU() * svd.matrixV().transpose();
        ASSERT_TRUE(f.IsRotation());
        EXPECT_TRUE(Near(Block3(f), nearest, 1e-9));
        EXPECT_NEAR(Block3(f).determinant(), 1.0, 1e-12);
        // A tolerance of 0 means the repair may not touch the translation or the bottom row at
        // all.
        EXPECT_TRUE(Near(ToEigen(f).col(3), ToEigen(original).col(3), 0.0));
        EXPECT_TRUE(Near(ToEigen(f).row(3), ToEigen(original).row(3), 0.0));
    }

    Frame mirror;
    // Flipping z gives determinant -1. Such a block is orthonormal but no rotation, so it is
    // refused and left as it was rather than turned into some rotation.
    mirror(2, 2) = -1.0;
    const Frame before(mirror);
    EXPECT_FALSE(Frame::CheckRotation(mirror));
    EXPECT_EQ(mirror, before);

    // A 3 x 3 block works as well as a frame.
    FltMatrix block = M({{1.001, 0, 0}, {0, 0.999, 0}, {0, 0, 1}});
    ASSERT_TRUE(Frame::CheckRotation(block));
    EXPECT_TRUE(Near(ToEigen(block), Eigen::Matrix3d::Identity(), 1e-15));
}

TEST(Frame, ReadTextChecksAndRepairsTheFrame)
{
    struct Case {
        std::string name;
        std::string text;
        bool result;
    };
    // Commas separate columns and semicolons rows. The slightly off block has determinant 1.01 *
    // 0.99 = 0.9999 and is repaired, while 0.8 is refused. The accepted texts share the
    // translation (1, 2, 3), which the loop relies on.
    const Case cases[] = {
        {"identity", "[1, 0, 0, 1; 0, 1, 0, 2; 0, 0, 1, 3; 0, 0, 0, 1]", true},
        {"slightly off", "[1.01, 0, 0, 1; 0, 0.99, 0.01, 2; 0, 0, 1, 3; 0, 0, 0, 1]", true},
        {"three columns", "[1, 0, 0; 0, 1, 0; 0, 0, 1; 0, 0, 0]", false},
        {"bottom row", "[1, 0, 0, 1; 0, 1, 0, 2; 0, 0, 1, 3; 0, 0, 1, 1]", false},
        {"determinant 0.8", "[0.8, 0, 0, 1; 0, 1, 0, 2; 0, 0, 1, 3; 0, 0, 0, 1]", false},
        {"weight 2", "[1, 0, 0, 1; 0, 1, 0, 2; 0, 0, 1, 3; 0, 0, 0, 2]", false},
        {"empty", "[]", false},
        // Determinant 1, but no rotation can be made of it: refused, never filled with NaN.
        {"huge element", "[1, 0, 1, 1; 0, 1, 1e308, 2; 0, 0, 1, 3; 0, 0, 0, 1]", false},
        // A rotation as written with elements near 1e-304, which the reduction turns into
        // subnormal residues.
        {"tiny elements", "[1, 3.51001e-304, 8.24499e-305, 1; 3e-304, -0.683157, -0.730271, 2; "
                          "-2e-304, 0.730271, -0.683157, 3; 0, 0, 0, 1]", true},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        Frame f;
        EXPECT_EQ(f.ReadText(in), c.result) << c.name;
        // The stream's fail state must agree with the return value, so a caller that tests just
        // the stream sees a refusal too.
        EXPECT_EQ(in.fail(), !c.result) << c.name;
        // A refused text may leave a matrix of another size, as with three columns, so the size is
        // tested before the 3 x 3 block is taken.
        if (f.GetNumberOfRows() == 4 && f.GetNumberOfColumns() == 4) {
            EXPECT_TRUE(Block3(f).allFinite()) << c.name;
        }
        if (c.result) {
            // Orthonormal columns alone would admit a reflection; the determinant of +1 rules it
            // out.
            EXPECT_NEAR(Block3(f).determinant(), 1.0, 1e-12) << c.name;
            EXPECT_TRUE(Near(Block3(f).transpose() * Block3(f), Eigen::Matrix3d::Identity(), 1e-12)) << c.name;
            EXPECT_EQ(f.GetTranslation(), Vector(1, 2, 3, 1)) << c.name;
        }
    }
    // A frame written and read back.
    std::srand(59);
    const Frame a = FromIsometry(RandomIsometry());
    std::ostringstream out;
    // 17 significant digits identify a double uniquely, so the text loses nothing and the tight
    // bound below is justified.
    out.precision(17);
    out << a;
    std::istringstream in(out.str());
    Frame b;
    in >> b;
    EXPECT_FALSE(in.fail());
    EXPECT_TRUE(Near(ToEigen(b), ToEigen(a), 1e-14));

    // A frame repaired from a huge element writes a rotation with elements near 1e-304: each
    // written form reads back, at the precision a stream writes by default.
    std::string text = "[01e+304, 0.1, 0.1, 0.1; 3, 0.1, 0, 1; -2, 3, 0, 0.1; 0, 0, 0, 1]";
    // Round 0 reads the huge element; rounds 1 and 2 read what the round before wrote, so a
    // repaired frame must itself be acceptable input.
    for (int round = 0; round < 3; ++round) {
        std::istringstream again(text);
        Frame c;
        ASSERT_TRUE(c.ReadText(again)) << "round " << round << ": " << text;
        EXPECT_TRUE(Near(Block3(c).transpose() * Block3(c), Eigen::Matrix3d::Identity(), 1e-12)) << text;
        // A fresh stream has the default precision of 6 digits, so the written block is
        // orthonormal only to about that precision and needs repair when it is read again.
        std::ostringstream written;
        c.WriteText(written);
        text = written.str();
    }
}

TEST(Frame, OperationsOnTheAxesOfSeveralFrames)
{
    const Frame f(Translation(1, 2, 3));
    const Frame other(Translation(4, 6, 3));
    // The offset runs from f to the other frame along an axis of the second argument: 4 - 1 = 3
    // along x and 6 - 2 = 4 along y.
    EXPECT_EQ(f.OffsetAlongAxis(other, Frame(), 0), 3.0);
    EXPECT_EQ(f.OffsetAlongAxis(other, Frame(), 1), 4.0);
    Frame moved(f);
    // After a quarter turn about z the x axis of that frame points along y, so a move by 2 takes
    // (1, 2, 3) to (1, 4, 3).
    moved.MoveAlongAxis(Frame::FromRollPitchYaw(0, 0, kPi / 2), 0, 2.0);
    EXPECT_TRUE(Near(ToEigen(moved.GetTranslation()), Eigen::Vector4d(1, 4, 3, 1), 1e-15));

    // Axis x of a frame turned by 0.3 about z, seen about z of the identity from x: 0.3.
    const Frame turned(Frame::FromRollPitchYaw(0, 0, 0.3));
    EXPECT_NEAR(Frame().AngleAboutAxis(0, turned, 0, Frame(), 2), 0.3, 1e-15);
    // Swapping the two axes reverses the sign, so the angle is directed and not merely the size of
    // the opening.
    EXPECT_NEAR(turned.AngleAboutAxis(0, Frame(), 0, Frame(), 2), -0.3, 1e-15);
    EXPECT_NEAR(Frame().AngleAboutAxis(0, turned, 1, Frame(), 2), 0.3 + kPi / 2, 1e-15);
    // An axis along the reference axis has no projection.
    EXPECT_EQ(Frame().AngleAboutAxis(2, turned, 0, Frame(), 2), 0.0);
    // The turn about z leaves the z axis of turned on the reference axis, so the second axis can
    // lack a projection as well; the result is a plain 0, not NaN.
    EXPECT_EQ(Frame().AngleAboutAxis(0, turned, 2, Frame(), 2), 0.0);
}

TEST(Frame, RotateAboutAxisOfAnotherFrame)
{
    std::srand(61);
    const Eigen::Isometry3d t = RandomIsometry();
    const Frame original = FromIsometry(t);
    Frame unchanged(original);
    // An angle of 0 must leave the frame in place even though the pivot lies away from its origin.
    unchanged.RotateAboutAxis(Frame(), Frame(), 1, 0.0);
    EXPECT_TRUE(Near(ToEigen(unchanged), ToEigen(original), 1e-14));

    for (int k = 0; k < 3; ++k) {
        const Eigen::Isometry3d axes = RandomIsometry();
        const Eigen::Isometry3d pivot = RandomIsometry();
        Frame f(original);
        f.RotateAboutAxis(FromIsometry(pivot), FromIsometry(axes), k, 0.7);
        // Turn about the line through the pivot's origin along axis k of axes.
        Eigen::Isometry3d place = axes;
        // The turn takes its direction from one frame and its position from the other, so the
        // rotation of the pivot and the origin of axes must have no influence.
        place.translation() = pivot.translation();
        // Read from the right: the frame is expressed relative to the line, turned by 0.7 about
        // axis k and brought back. The product stands to the left of t because the turn acts in
        // the outer coordinates.
        const Eigen::Isometry3d expected = place * Eigen::AngleAxisd(0.7, Eigen::Vector3d::Unit(k)) * place.inverse() * t;
        EXPECT_TRUE(Near(ToEigen(f), expected.matrix(), 1e-12)) << k;
    }
}

TEST(FrameSet, ElementsAreIdentityFrames)
{
    FrameSet set(3);
    ASSERT_EQ(set.GetNumberOfMatrices(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set[i], Frame());
        // GetMatrix is viewed through its address, and the cast gives null unless the stored
        // object really is a Frame, which equal elements alone would not prove.
        EXPECT_NE(dynamic_cast<Frame*>(&set.GetMatrix(i)), nullptr);
    }
    // Assigning a translation to an element changes its value within the set, and the copy made
    // afterwards must carry it.
    set[1] = Translation(1, 2, 3);
    const FrameSet copy(set);
    EXPECT_EQ(copy[1].GetTranslation(), Vector(1, 2, 3, 1));
    EXPECT_EQ(FrameSet().GetNumberOfMatrices(), 0);
}
