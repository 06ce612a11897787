/*
 * Tests arrays of points stored as columns of x, y, z and a weight, the single Vector built on
 * them, and sets of both. A recurring rule is that arithmetic works on x, y and z while the weight
 * comes from the left operand. Further down it covers angles, means, random clouds, the frame test
 * and reading from text, where points may be given one per row. Expected values are mostly small
 * enough to work out by hand, so many comparisons are exact.
 */
#include "framework/geometry/EigenBridge.h"
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/Frame.h"
#include "geometry/Vector.h"
#include "geometry/VectorArray.h"
#include "geometry/VectorArraySet.h"
#include "geometry/VectorSet.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kPi = std::acos(-1.0);

bool SameBits(double a, double b)
{
    // Comparing bits tells -0.0 from 0.0, which the == operator treats as equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<double> Values(const FltMatrix& m)
{
    return Elements(m);
}

}

TEST(VectorArray, ConstructionAndSize)
{
    EXPECT_EQ(Shape(VectorArray()), "0x0");
    const VectorArray three(3, 1.0);
    EXPECT_EQ(Shape(three), "4x3");
    EXPECT_EQ(three, Points({{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}));
    // No points means no rows either, not a 4x0 matrix.
    EXPECT_EQ(Shape(VectorArray(0, 1.0)), "0x0");

    VectorArray a = Points({{1, 2, 3, 1}, {4, 5, 6, 0}});
    EXPECT_EQ(a.GetNumberOfPoints(), 2);
    a.Resize(2, 0.0);
    EXPECT_EQ(a, Points({{1, 2, 3, 0}, {4, 5, 6, 0}}));  // same size: contents kept, weights set
    a.Resize(5, 1.0);
    EXPECT_EQ(Shape(a), "4x5");
    // After a change of size just the weights are checked; x, y and z are not promised to hold
    // anything.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a(3, i), 1.0);
}

TEST(VectorArray, PointsAreTakenCopiedAndSetByColumn)
{
    VectorArray a = Points({{1, 2, 3, 1}, {4, 5, 6, 1}, {7, 8, 9, 0}});
    // A range that reaches beyond the last point is cut off, so points 1 and 2 are returned.
    EXPECT_EQ(VectorArray(a.GetPoints(1, 99)), Points({{4, 5, 6, 1}, {7, 8, 9, 0}}));
    a.SetPoints(2, Points({{-1, -2, -3, 1}, {-4, -5, -6, 1}}));  // the second point falls outside
    EXPECT_EQ(a, Points({{1, 2, 3, 1}, {4, 5, 6, 1}, {-1, -2, -3, 1}}));
    // The source index comes first and the destination second.
    a.CopyPoint(0, 1);
    EXPECT_EQ(a, Points({{1, 2, 3, 1}, {1, 2, 3, 1}, {-1, -2, -3, 1}}));

    double xyz[6] = {1, 2, 3, 4, 5, 6};
    VectorArray b(3, 0.0);
    CopyXyzToVectorArray(2, xyz, b);
    // The copied points get weight 1 even though b was made with 0, and the third point is not
    // touched.
    EXPECT_EQ(b, Points({{1, 2, 3, 1}, {4, 5, 6, 1}, {0, 0, 0, 0}}));
    double back[6] = {};
    CopyVectorArrayToXyz(b, 2, back);
    EXPECT_EQ(std::vector<double>(back, back + 6), std::vector<double>(xyz, xyz + 6));
}

TEST(VectorArray, ArithmeticWorksOnXyzAndKeepsTheFirstOperandsWeights)
{
    const VectorArray a = Points({{1, 2, 3, 1}, {0, -1, 0, 0}});
    // The second operand may have more points than the first.
    const VectorArray b = Points({{10, 20, 30, 0}, {1, 1, 1, 1}, {9, 9, 9, 9}});
    // The second point shows the weight rule: (0, -1, 0) + (1, 1, 1) gives (1, 0, 1), with the 0
    // of a and not the 1 of b.
    EXPECT_EQ(VectorArray(a + b), Points({{11, 22, 33, 1}, {1, 0, 1, 0}}));
    EXPECT_EQ(VectorArray(a - b), Points({{-9, -18, -27, 1}, {-1, -2, -1, 0}}));
    EXPECT_EQ(VectorArray(2.0 * a), Points({{2, 4, 6, 1}, {0, -2, 0, 0}}));
    EXPECT_EQ(VectorArray(a * 2.0), VectorArray(2.0 * a));
    EXPECT_EQ(VectorArray(a / 2.0), Points({{0.5, 1, 1.5, 1}, {0, -0.5, 0, 0}}));
    EXPECT_EQ(VectorArray(+a), a);
    const VectorArray negated(-a);
    // The x of the second point is 0, and its negation must be -0.0; subtracting it from zero
    // would give 0.0.
    EXPECT_TRUE(SameBits(negated(0, 1), -0.0));
    EXPECT_EQ(negated(3, 0), 1.0);

    VectorArray c(a);
    c += b;
    c -= b;
    c *= 4.0;
    c /= 4.0;
    // The values are small integers and the factor a power of two, so no step rounds and the
    // original comes back exactly.
    EXPECT_EQ(c, a);
}

TEST(VectorArray, PerPointProducts)
{
    const VectorArray a = Points({{1, 0, 0, 1}, {3, 4, 0, 1}});
    const VectorArray b = Points({{0, 1, 0, 1}, {1, 1, 1, 0}});
    // The weight stays out of the product: the first pair has weights 1 and 1, which would
    // otherwise turn 0 into 1.
    EXPECT_EQ(Values(VectorArray::Dot(a, b)), (std::vector<double>{0, 7}));
    EXPECT_EQ(Values(VectorArray::Norm(a)), (std::vector<double>{1, 5}));
    // For the second pair (3, 4, 0) x (1, 1, 1) = (4, -3, -1). The result is a direction with
    // weight 0, whatever the operands have.
    EXPECT_EQ(VectorArray(VectorArray::Cross(a, b)), Points({{0, 0, 1, 0}, {4, -3, -1, 0}}));

    VectorArray n = Points({{3, 4, 0, 1}, {0, 0, 0, 1}});
    // A point of zero length makes the result false and stays as it is, but the other points are
    // still normalized. With no points there is nothing to fail, so the empty array below gives
    // true.
    EXPECT_FALSE(n.Normalize());
    EXPECT_EQ(n, Points({{0.6, 0.8, 0, 1}, {0, 0, 0, 1}}));
    VectorArray unit = Points({{0, 0, 2, 0}});
    EXPECT_TRUE(unit.Normalize());
    EXPECT_TRUE(VectorArray().Normalize());

    EXPECT_EQ(Vector::Dot(Vector(1, 2, 3, 1), Vector(4, 5, 6, 0)), 32.0);
    EXPECT_EQ(Vector::Norm(Vector(3, 4, 0, 1)), 5.0);
    EXPECT_EQ(Vector::Cross(Vector(1, 0, 0, 1), Vector(0, 1, 0, 1)), Vector(0, 0, 1, 0));
}

TEST(VectorArray, AnglesBetweenAndAboutAxes)
{
    struct Case {
        Vector a, b;
        double angle;
    };
    // Lengths do not matter, and a zero vector gives angle 0 instead of a NaN.
    const Case angles[] = {
        {Vector(1, 0, 0, 0), Vector(-2, 0, 0, 0), kPi},
        {Vector(1, 0, 0, 0), Vector(5, 0, 0, 0), 0.0},
        {Vector(0, 0, 0, 0), Vector(1, 2, 3, 0), 0.0},
        {Vector(1, 0, 0, 0), Vector(1, 1, 0, 0), kPi / 4},
    };
    for (const Case& c : angles) {
        EXPECT_NEAR(Vector::Angle(c.a, c.b), c.angle, 1e-15);
        EXPECT_NEAR(FltArray(VectorArray::Angle(c.a, c.b))[0], c.angle, 1e-15);
    }

    struct Signed {
        Vector v;
        double angle;
    };
    const Vector axis(0, 0, 2, 0);
    const Vector reference(1, 0, 5, 0);
    // Parts along the axis are ignored: the 5 in the reference and the 7 in (1, 1, 7) change
    // nothing, and the angle is that of (1, 1) against (1, 0), pi/4. Turning from x to y about +z
    // is positive. A vector parallel to the axis has nothing left to measure and gives 0.
    const Signed signedAngles[] = {
        {Vector(0, 3, -1, 0), kPi / 2},
        {Vector(0, -3, 0, 0), -kPi / 2},
        {Vector(0, 0, 4, 0), 0.0},
        {Vector(-1, 0, 0, 0), kPi},
        {Vector(1, 1, 7, 0), kPi / 4},
    };
    for (const Signed& s : signedAngles)
        EXPECT_NEAR(Vector::SignedAngle(axis, reference, s.v), s.angle, 1e-15);
}

TEST(VectorArray, MeanAndRandomClouds)
{
    EXPECT_EQ(VectorArray::Mean(Points({{0, 0, 0, 1}, {2, 4, 6, 1}})), Vector(1, 2, 3, 1));
    EXPECT_EQ(VectorArray::Mean(Points({{2, 4, 6, 0}})), Vector(2, 4, 6, 0));
    // The mean of no points is the origin with weight 1; no division by zero may show up.
    EXPECT_EQ(VectorArray::Mean(VectorArray()), Vector(0, 0, 0, 1));

    std::srand(41);
    const VectorArray cloud(VectorArray::Random(4000, 0.0));
    const Eigen::MatrixXd c = ToEigen(cloud);
    EXPECT_TRUE((c.row(3).array() == 0.0).all());
    for (int r = 0; r < 3; ++r) {
        // With 4000 samples of unit spread the mean has a standard error of about 0.016, so 0.1
        // leaves roughly six times that.
        EXPECT_NEAR(c.row(r).mean(), 0.0, 0.1);
        EXPECT_NEAR(std::sqrt(c.row(r).squaredNorm() / c.cols()), 1.0, 0.1);
    }

    // Without noise the constructions are exact.
    const VectorArray line(VectorArray::RandomAlongLine(M({{1, 2}, {3, 4}}), 0.0));
    // The points lie on the z axis, and the matrix of positions is taken column by column, hence z
    // = 1, 3, 2, 4.
    EXPECT_TRUE(Near(ToEigen(line), ToEigen(Points({{0, 0, 1, 1}, {0, 0, 3, 1}, {0, 0, 2, 1}, {0, 0, 4, 1}})), 0.0));
    const VectorArray circle(VectorArray::RandomOnCircle(2.0, M({{0, kPi / 2}}), 0.0));
    // The circle lies in the xy plane and starts on the x axis: angle 0 gives (2, 0, 0), pi/2
    // gives (0, 2, 0).
    EXPECT_TRUE(Near(ToEigen(circle), ToEigen(Points({{2, 0, 0, 1}, {0, 2, 0, 1}})), 1e-15));
    const VectorArray noisy(VectorArray::RandomAlongLine(FltArray::Range(0, 1, 999), 0.01));
    // Point i belongs at z = i, and the allowed 0.1 is ten times the noise passed in.
    for (int i = 0; i < noisy.GetNumberOfPoints(); ++i)
        ASSERT_NEAR(noisy(2, i), i, 0.1);
}

TEST(VectorArray, IsFrameNeedsTheBottomRowAndAUnitDeterminant)
{
    // Scaling the 3x3 part by s multiplies its determinant by s cubed: 1.03 gives about 1.093 and
    // passes, 1.04 gives about 1.125 and does not. The accepted deviation from 1 ends between
    // these two.
    const auto scaled = [](double s) {
        FltMatrix f(Frame::FromRollPitchYaw(0.1, 0.2, 0.3));
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                f(r, c) *= s;
        return f;
    };
    FltMatrix corner(Eye(4, 4));
    corner(3, 3) = 0.999;
    struct Case {
        std::string name;
        FltMatrix m;
        bool frame;
    };
    // A fifth row does no harm, but with a row or a column missing the matrix is no frame.
    const Case cases[] = {
        {"identity", Eye(4, 4), true},
        {"w 0.999", corner, false},
        {"scaled 1.03", scaled(1.03), true},
        {"scaled 1.04", scaled(1.04), false},
        {"three columns", Eye(4, 3), false},
        {"five rows", Eye(5, 4), true},
        {"four rows of three", Eye(3, 4), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VectorArray::IsFrame(c.m), c.frame) << c.name;
}

TEST(VectorArray, ReadTextWantsFourRowsAndWeightsOfZeroOrOne)
{
    struct Case {
        std::string text;
        bool result;
        bool streamFailed;
        std::string shape;
    };
    // Five rows of four are taken as one point per row and turned into 4x5. Three rows of four are
    // too few for that and are refused in the shape they were read in. A weight of 0.5 fails the
    // stream but leaves the points in place. An empty matrix gives false without failing the
    // stream, so the result and the stream state have to be looked at separately.
    const Case cases[] = {
        {"[1, 2, 3, 1; 4, 5, 6, 1; 7, 8, 9, 1; 1, 1, 1, 1; 0, 0, 1, 0]", true, false, "4x5"},
        {"[1, 2; 3, 4; 5, 6; 1, 0]", true, false, "4x2"},
        {"[1, 2; 3, 4; 5, 6; 1, 0.5]", false, true, "4x2"},
        {"[]", false, false, "0x0"},
        {"[1, 2, 3, 1; 4, 5, 6, 1; 7, 8, 9, 1]", false, true, "3x4"},
        {"[1, 2, 3, 1]'", true, false, "4x1"},
        {"[1, 2, 3,", false, true, "0x0"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        VectorArray a;
        EXPECT_EQ(a.ReadText(in), c.result) << c.text;
        EXPECT_EQ(in.fail(), c.streamFailed) << c.text;
        EXPECT_EQ(Shape(a), c.shape) << c.text;
    }
    std::istringstream in("[1, 2, 3, 1; 4, 5, 6, 1; 7, 8, 9, 1; 1, 1, 1, 1; 0, 0, 1, 0]");
    VectorArray a;
    in >> a;
    EXPECT_EQ(a, Points({{1, 2, 3, 1}, {4, 5, 6, 1}, {7, 8, 9, 1}, {1, 1, 1, 1}, {0, 0, 1, 0}}));
    // Written and read back.
    std::ostringstream out;
    out << a;
    std::istringstream back(out.str());
    // The output has four rows of five, which is read as columns of points and therefore not
    // turned again.
    EXPECT_EQ(VectorArray(back), a);
}

TEST(Vector, ComponentsStartAtZero)
{
    const Vector v;
    EXPECT_EQ(Shape(v), "4x1");
    EXPECT_EQ(Values(v), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(Values(Vector(1, 2, 3, 0)), (std::vector<double>{1, 2, 3, 0}));
    // The second argument picks a column of the array, counted from 0.
    EXPECT_EQ(Vector(Points({{1, 2, 3, 1}, {4, 5, 6, 0}}), 1), Vector(4, 5, 6, 0));
    EXPECT_EQ(VectorSet(2)[1], Vector(0, 0, 0, 1));
    EXPECT_EQ(VectorSet(2, 0.0)[0], Vector(0, 0, 0, 0));
}

TEST(Vector, ArithmeticGivesVectorsWithTheLeftWeight)
{
    const Vector a(1, 2, 3, 1);
    const Vector b(4, 5, 6, 0);
    EXPECT_EQ(a + b, Vector(5, 7, 9, 1));
    // With b on the left the result has weight 0, the opposite of a + b above.
    EXPECT_EQ(b - a, Vector(3, 3, 3, 0));
    EXPECT_EQ(2.0 * a, Vector(2, 4, 6, 1));
    EXPECT_EQ(a * 2.0, Vector(2, 4, 6, 1));
    EXPECT_EQ(b / 2.0, Vector(2, 2.5, 3, 0));
    EXPECT_EQ(+a, a);
    EXPECT_EQ(-a, Vector(-1, -2, -3, 1));
    Vector c(a);
    c += b;
    c *= 2.0;
    EXPECT_EQ(c, Vector(10, 14, 18, 1));
    Vector d(3, 4, 0, 1);
    EXPECT_TRUE(d.Normalize());
    EXPECT_EQ(d, Vector(0.6, 0.8, 0, 1));
    Vector zero(0, 0, 0, 1);
    EXPECT_FALSE(zero.Normalize());
}

TEST(VectorArraySet, ElementsArePointArraysFromEveryConstructor)
{
    const VectorArraySet sized(3, 2, 0.0);
    ASSERT_EQ(sized.GetNumberOfMatrices(), 3);
    EXPECT_EQ(sized[2], Points({{0, 0, 0, 0}, {0, 0, 0, 0}}));
    const VectorArraySet copied(sized);
    // The cast looks at the dynamic type: copying a set has to create point arrays again, not
    // plain matrices with the same numbers.
    EXPECT_NE(dynamic_cast<const VectorArray*>(&copied.GetMatrix(1)), nullptr);
    const VectorSet vectors(2, 1.0);
    EXPECT_NE(dynamic_cast<const Vector*>(&vectors.GetMatrix(1)), nullptr);

    // Elements of different sizes may share a set. Reading is more lenient than for a single
    // array: a weight of 0.5, an empty element and a 1x4 one are accepted here.
    std::istringstream in("[[1, 2, 3, 1; 4, 5, 6, 1; 7, 8, 9, 1; 1, 1, 1, 1; 0, 0, 0, 0]; [1; 2; 3; 0.5]; []; [1, 2, 3, 4]]");
    VectorArraySet set(in);
    EXPECT_TRUE(in.good());
    ASSERT_EQ(set.GetNumberOfMatrices(), 4);
    EXPECT_NE(dynamic_cast<const VectorArray*>(&set.GetMatrix(0)), nullptr);
    EXPECT_EQ(Shape(set[0]), "4x5");  // given one point per row
    EXPECT_EQ(set[1](3, 0), 0.5);     // weights are not checked
    EXPECT_EQ(Shape(set[2]), "0x0");
    EXPECT_EQ(Shape(set[3]), "1x4");  // four columns but fewer rows: kept as it is

    std::istringstream bad("[[1, 2, 3]]");
    VectorArraySet refused;
    bad >> refused;
    // A 1x3 element has neither four rows nor four columns, and this makes the whole read fail.
    EXPECT_TRUE(bad.fail());
}
