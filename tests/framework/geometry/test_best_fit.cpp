/*
 * Checks the least-squares fits of rotations and frames between matched sets of points, axes and
 * frames. Most inputs are made by moving known data with a known transform, which the fit then has
 * to recover; noisy and mirrored points are compared with Eigen's own solution. The return value
 * is checked along with the frame, because it tells how much the data determined, with 0 for a
 * failed fit. The last tests run the iterative alignment of several frames tied together by common
 * points.
 */
#include "framework/geometry/EigenBridge.h"
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/BestFit.h"
#include "geometry/Frame.h"
#include "geometry/FrameSet.h"
#include "geometry/TAxisSet.h"
#include "geometry/Translation.h"
#include "geometry/Vector.h"
#include "geometry/VectorArraySet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The decomposition under every fit takes a value as negligible at ten significant digits.
constexpr double kFit = 1e-9;

// Four points that span space.
VectorArray Tetrahedron()
{
    // The three edges from the origin have different lengths, so no rotation but the identity maps
    // the set onto itself.
    return Points({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 3, 1}});
}

Frame Transform(double rx, double ry, double rz, double x, double y, double z)
{
    // The vector gives the axis of the turn and its length the angle in radians. The last column
    // is overwritten afterwards, so x, y and z are the translation as given.
    Frame f = Frame::FromScrew(Vector(rx, ry, rz, 0));
    f(0, 3) = x;
    f(1, 3) = y;
    f(2, 3) = z;
    return f;
}

// n points of weight 1, normally distributed.
VectorArray Cloud(std::mt19937& rng, int n, double scale)
{
    std::normal_distribution<double> normal;
    // Sets the weights to 1; the loop below fills rows 0 to 2 only and leaves them alone.
    VectorArray P(n, 1.0);
    for (int i = 0; i < n; ++i)
        for (int r = 0; r < 3; ++r)
            P(r, i) = scale * normal(rng);
    return P;
}

// Takes its argument by value, so the caller's points stay as they are; a single y coordinate
// becomes NaN.
VectorArray WithNan(VectorArray P)
{
    P(1, 0) = std::numeric_limits<double>::quiet_NaN();
    return P;
}

}

TEST(BestFit, ExactPointSets)
{
    const VectorArray P = Tetrahedron();
    const Frame truth = Transform(0, 0, kPi / 2, 1, 2, 3);
    Frame F;
    FltMatrix S;
    // 6 is a rotation of full rank, 3, plus 3 for the translation.
    EXPECT_EQ(BestFitFrame(P, truth * P, F, &S, 0.0), 6);
    EXPECT_TRUE(F.IsEqual(truth, kFit));
    EXPECT_EQ(Shape(S), "3x1");

    const Frame turn = Transform(0, 0, kPi / 2, 0, 0, 0);
    F = Frame();
    // A fit of the rotation alone counts no translation, hence 3, and column 3 stays at the
    // origin.
    EXPECT_EQ(BestFitRotation(P, turn * P, F), 3);
    EXPECT_TRUE(F.IsEqual(turn, kFit));
    EXPECT_EQ(Vector(F, 3), Vector(0, 0, 0, 1));

    const VectorArray line = Points({{0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}});
    const Translation shift(4, 5, 6);
    // Points on one line leave the turn about that line open: rank 1 plus 3 gives 4. F is
    // therefore not compared with the shift; it only has to be a proper rotation that moves the
    // points correctly.
    EXPECT_EQ(BestFitFrame(line, shift * line, F), 4);
    EXPECT_TRUE(IsRotation(F, 1e-12));
    EXPECT_TRUE((F * line).IsEqual(shift * line, kFit));

    // F is set to the exact transform within the call, so the residuals are pure rounding.
    const FltArray residuals = BestFitResiduals(P, truth * P, F = truth);
    EXPECT_EQ(Shape(residuals), "4x1");
    EXPECT_LT(residuals.Max(), 1e-14);
    // A shift by (0, 3, 4) moves each point by 5, whatever its position.
    EXPECT_TRUE(BestFitResiduals(P, P, Translation(0, 3, 4)).IsEqual(M({{5}, {5}, {5}, {5}}), 1e-15));
}

TEST(BestFit, WeightedFitCentresPointsAndTurnsDirections)
{
    // The last entry has weight 0: it takes part as a direction, is not centred and does not feel
    // a translation.
    const VectorArray P = Points({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}});
    const Frame turn = Transform(kPi / 2, 0, 0, 0, 0, 0);
    Frame F;
    EXPECT_EQ(BestFitFrameWeighted(P, turn * P, F), 6);
    EXPECT_TRUE(F.IsEqual(turn, kFit));

    const Frame moved = Transform(0.2, -0.4, 1.0, 5, -1, 2);
    FltMatrix S;
    EXPECT_EQ(BestFitFrameWeighted(P, moved * P, F, &S), 6);
    EXPECT_TRUE(F.IsEqual(moved, kFit));

    // Directions alone give the rotation and the rank without the 3 of the translation.
    const VectorArray D = Points({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    // With no entry of weight 1 there is nothing to place, so the translation adds nothing to the
    // rank.
    EXPECT_EQ(BestFitFrameWeighted(D, turn * D, F), 3);
    EXPECT_TRUE(F.IsEqual(turn, kFit));
}

TEST(BestFit, NoisyPointsAgreeWithEigensUmeyama)
{
    std::mt19937 rng(114);
    std::normal_distribution<double> noise(0.0, 1e-3);
    for (int trial = 0; trial < 20; ++trial) {
        // Reseeding std::rand as well as fixing rng above lets a failing trial be repeated with
        // the same numbers.
        std::srand(trial + 1);
        const Frame truth = Frame::Random(50.0);
        const VectorArray P = Cloud(rng, 30, 10.0);
        VectorArray Q(truth * P);
        // The noise goes into x, y and z only; the weights must stay 1.
        for (int i = 0; i < Q.GetNumberOfPoints(); ++i)
            for (int r = 0; r < 3; ++r)
                Q(r, i) += noise(rng);
        Frame F;
        FltMatrix S;
        ASSERT_EQ(BestFitFrame(P, Q, F, &S), 6) << trial;
        EXPECT_TRUE(Near(ToEigen(F), ToEigen(truth), 1e-3)) << trial;
        // Both solve the same least-squares problem, without scaling, so they agree far more
        // closely with each other than with truth, from which the noise moves the optimum.
        EXPECT_TRUE(Near(ToEigen(F), Eigen::umeyama(Xyz(P), Xyz(Q), false), 1e-9)) << trial;
        EXPECT_LT(BestFitResiduals(P, Q, F).Max(), 1e-2) << trial;

        // The rotation alone, about the origin, against Eigen on centred sets.
        const Vector cP = VectorArray::Mean(P);
        const Vector cQ = VectorArray::Mean(Q);
        // The inverse of a shift by the mean brings the centroid to the origin, where the best
        // rotation alone equals the rotation of the full fit.
        const VectorArray P0 = InverseTimes(Translation(cP, 0), P);
        const VectorArray Q0 = InverseTimes(Translation(cQ, 0), Q);
        Frame R;
        ASSERT_EQ(BestFitRotation(P0, Q0, R, &S), 3);
        EXPECT_TRUE(Near(ToEigen(R).topLeftCorner(3, 3), ToEigen(F).topLeftCorner(3, 3), 1e-10)) << trial;
        // The sum of the products of matched points, not divided by their number; its singular
        // values are what S has to hold.
        const Eigen::Matrix3d H = Xyz(Q0) * Xyz(P0).transpose();
        EXPECT_TRUE(Near(ToEigen(S), Eigen::JacobiSVD<Eigen::Matrix3d>(H).singularValues(), 1e-9)) << trial;
    }
}

TEST(BestFit, MirroredPointSetsGiveTheProperRotationUmeyamaGives)
{
    std::mt19937 rng(5);
    const VectorArray P = Cloud(rng, 10, 3.0);
    VectorArray Q(Transform(0.3, 0.1, -0.2, 1, 1, 1) * P);
    // Negating x reverses the handedness, so the best orthogonal match would be a reflection with
    // determinant -1. The fit must give the best proper rotation instead.
    for (int i = 0; i < Q.GetNumberOfPoints(); ++i)
        Q(0, i) = -Q(0, i);
    Frame F;
    ASSERT_EQ(BestFitFrame(P, Q, F), 6);
    EXPECT_TRUE(IsRotation(F, 1e-12));
    EXPECT_TRUE(Near(ToEigen(F), Eigen::umeyama(Xyz(P), Xyz(Q), false), 1e-10));
}

// A NaN in either input must make each fit return 0 without touching F, so that a caller can keep
// its previous frame.
TEST(BestFit, AFailedFitLeavesTheFrameAsItWas)
{
    const VectorArray P = Tetrahedron();
    const VectorArray bad = WithNan(P);
    const Frame before = Transform(0.1, 0.2, 0.3, 4, 5, 6);
    Frame F(before);
    // An odd shape and content, to show whether a failed call touched S.
    FltMatrix S = M({{1}, {2}});
    EXPECT_EQ(BestFitRotation(bad, P, F, &S), 0);
    EXPECT_EQ(F, before);
    // The fit of the rotation empties S when it fails, whereas the frame fit below leaves it
    // alone.
    EXPECT_EQ(Shape(S), "0x0");

    S = M({{1}, {2}});
    EXPECT_EQ(BestFitFrame(P, bad, F, &S), 0);
    EXPECT_EQ(F, before);
    EXPECT_EQ(S, M({{1}, {2}}));
    EXPECT_EQ(BestFitFrameWeighted(bad, P, F, &S), 0);
    EXPECT_EQ(F, before);

    FrameSet frames(2);
    frames[1] = Transform(0, 0, 1, 1, 1, 1);
    FrameSet broken(frames);
    broken[0](0, 0) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BestFitFrameSets(frames, broken, F), 0);
    EXPECT_EQ(F, before);

    TAxisSet axes(3);
    axes[0] = TAxis(Vector(1, 0, 0, 0), Vector(0, 0, 0, 1));
    axes[1] = TAxis(Vector(0, 1, 0, 0), Vector(0, 0, 0, 1));
    TAxisSet brokenAxes(axes);
    // The third axis was never assigned and is the default one; only its direction is spoiled
    // here.
    brokenAxes[2](0, 0) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BestFitAxisSets(axes, brokenAxes, F), 0);
    EXPECT_EQ(F, before);

    EXPECT_EQ(BestFitPlanarRotation(P, bad, F), 0);
    EXPECT_EQ(F, before);
}

TEST(BestFit, MatchingPoints)
{
    FltArray out = M({{7}});
    NearestPointIndices(Points({{0, 0, 0, 1}, {2, 0, 0, 1}}), Points({{1, 0, 0, 1}, {1.9, 0, 0, 1}}), out);
    EXPECT_EQ(out, M({{0}, {1}}));
    // An empty first set empties the output, so the result of the call before does not linger.
    NearestPointIndices(VectorArray(), Points({{1, 0, 0, 1}}), out);
    EXPECT_EQ(Shape(out), "0x0");

    const VectorArray A = Points({{0, 0, 0, 1}, {5, 0, 0, 1}, {10, 0, 0, 1}});
    // 5 matches index 1 exactly and 10.1 matches index 2, being 0.1 away with 0.5 allowed.
    EXPECT_TRUE(MatchPointsInOrder(A, Points({{5, 0, 0, 1}, {10.1, 0, 0, 1}}), out, 0.5));
    EXPECT_EQ(out, M({{1}, {2}}));
    // The search only moves forward: once 10 has taken index 2, nothing is left for 5. The matches
    // found before the failure stay in out.
    EXPECT_FALSE(MatchPointsInOrder(A, Points({{10, 0, 0, 1}, {5, 0, 0, 1}}), out, 0.5));
    EXPECT_EQ(out, M({{2}}));
    // 3 lies 2 from its nearest neighbour, beyond the 0.5 allowed.
    EXPECT_FALSE(MatchPointsInOrder(A, Points({{3, 0, 0, 1}}), out, 0.5));
    EXPECT_EQ(Shape(out), "0x0");
    // A point of A serves once.
    EXPECT_FALSE(MatchPointsInOrder(A, Points({{5, 0, 0, 1}, {5, 0, 0, 1}}), out, 0.5));
    EXPECT_EQ(out, M({{1}}));
    // Nothing to match is matched at once.
    EXPECT_TRUE(MatchPointsInOrder(A, VectorArray(), out, 0.5));
    EXPECT_EQ(Shape(out), "0x0");
}

TEST(BestFit, AxisAndFrameSets)
{
    const Frame truth = Transform(0.4, -0.3, 1.1, 2, -5, 7);

    FrameSet frames(3);
    frames[0] = Transform(0.1, 0, 0, 1, 0, 0);
    frames[1] = Transform(0, 0.5, 0.2, 0, 3, 0);
    frames[2] = Transform(-0.3, 0.2, 0, 0, 0, -2);
    FrameSet moved(3);
    // The transform is applied from the left, which is the side on which the fit looks for it.
    for (int i = 0; i < 3; ++i)
        moved[i] = truth * frames[i];
    Frame F;
    EXPECT_EQ(BestFitFrameSets(frames, moved, F), 6);
    EXPECT_TRUE(F.IsEqual(truth, kFit));

    TAxisSet axes(3);
    axes[0] = TAxis(Vector(1, 0, 0, 0), Vector(0, 1, 2, 1));
    axes[1] = TAxis(Vector(0, 1, 1, 0), Vector(1, 0, 0, 1));
    axes[2] = TAxis(Vector(1, 0, -1, 0), Vector(3, 1, 1, 1));
    TAxisSet movedAxes(3);
    for (int i = 0; i < 3; ++i)
        movedAxes[i] = TAxis(truth * axes[i]);
    EXPECT_EQ(BestFitAxisSets(axes, movedAxes, F), 4);
    EXPECT_TRUE(F.IsEqual(truth, kFit));
}

TEST(BestFit, PlanarRotations)
{
    const double c = std::cos(kPi / 6);
    const double s = std::sin(kPi / 6);
    // The z values differ but are the same in P and Q: only x and y turn, by 30 degrees.
    const VectorArray P = Points({{1, 0, 5, 1}, {0, 2, -1, 1}, {-1, -1, 0, 1}});
    VectorArray Q(P);
    for (int i = 0; i < 3; ++i) {
        Q(0, i) = c * P(0, i) - s * P(1, i);
        Q(1, i) = s * P(0, i) + c * P(1, i);
    }
    // A tilted and shifted start shows that the fit replaces the whole frame, not just its 2 x 2
    // block.
    Frame F = Transform(0.3, 0.3, 0.3, 1, 2, 3);
    EXPECT_EQ(BestFitPlanarRotation(P, Q, F), 2);
    EXPECT_TRUE(F.IsEqual(M({{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}), kFit));

    // Mirrored in the plane: still a rotation.
    VectorArray mirrored(P);
    for (int i = 0; i < 3; ++i)
        mirrored(1, i) = -P(1, i);
    EXPECT_EQ(BestFitPlanarRotation(P, mirrored, F), 2);
    // Without a correction the mirrored points would give a block of determinant -1.
    EXPECT_NEAR(F.Det2(), 1.0, 1e-14);

    const Frame a = Transform(0, 0, 0.4, 0, 0, 0);
    const Frame b = Transform(0, 0, 1.5, 0, 0, 0);
    // The turn from a to b is 1.5 - 0.4 = 1.1 about z.
    EXPECT_EQ(RelativePlanarRotation(a, b, F), 2);
    EXPECT_TRUE(F.IsEqual(Transform(0, 0, 1.1, 0, 0, 0), kFit));

    // An output too small for the block is made 4 x 4 first.
    Frame small(FltMatrix(2, 2));
    EXPECT_EQ(RelativePlanarRotation(a, b, small), 2);
    EXPECT_TRUE(small.IsEqual(Transform(0, 0, 1.1, 0, 0, 0), kFit));
}

TEST(AlignFrameNetwork, RefinesEveryFrameButTheReference)
{
    std::mt19937 rng(1140);
    // Frame j's coordinates of a point x are G[j]^-1 x; frame 0 is the reference.
    const Frame G[3] = {Frame(), Transform(0.2, -0.1, 0.5, 10, 0, 1), Transform(-0.3, 0.4, 2.0, -5, 8, 3)};
    const int n = 3;
    struct Case {
        const char* name;
        bool pairOneTwo;  // whether frames 1 and 2 see common points
        double tol;
    };
    // Tied to the reference alone, each frame is found in the first pass; tied to each other
    // too, they approach it pass by pass, and 20 passes get within about a thousandth.
    const Case cases[] = {{"star", false, kFit}, {"triangle", true, 1e-2}};
    for (const Case& c : cases) {
        VectorArraySet inA(n * n);
        VectorArraySet inB(n * n);
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                // A frame is not paired with itself, and the star leaves out the pairs 1-2 and
                // 2-1.
                if (a == b || (a > 0 && b > 0 && !c.pairOneTwo))
                    continue;
                const VectorArray X = Cloud(rng, 4, 5.0);
                // Entry a * n + b holds the same points twice: in frame a's coordinates in inA and
                // in frame b's in inB. For a = 1 and b = 2 that is entry 5.
                inA[a * n + b] = InverseTimes(G[a], X);
                inB[a * n + b] = InverseTimes(G[b], X);
            }
        }
        FrameSet T(n);
        EXPECT_EQ(AlignFrameNetwork(inA, inB, n, T), 1);
        // Compared exactly, since the reference must not be refined at all.
        EXPECT_EQ(T[0], Frame());
        for (int j = 1; j < n; ++j)
            EXPECT_TRUE(T[j].IsEqual(G[j], c.tol)) << c.name << " frame " << j;
        // The pairs were merged into a < b, and every frame's points now lie about where
        // frame 0 puts them.
        for (int a = 0; a < n; ++a) {
            for (int b = a + 1; b < n; ++b) {
                EXPECT_EQ(inA[b * n + a].GetNumberOfPoints(), 0);
                EXPECT_EQ(inB[b * n + a].GetNumberOfPoints(), 0);
                // Both orders of a pair were given 4 points each, so the merged entry has 8; the
                // pair 1-2 of the star has none.
                EXPECT_EQ(inA[a * n + b].GetNumberOfPoints(), a > 0 && !c.pairOneTwo ? 0 : 8);
                EXPECT_TRUE(inA[a * n + b].IsEqual(inB[a * n + b], 10 * c.tol)) << c.name;
            }
        }
    }
}

TEST(AlignFrameNetwork, TwoFramesSettleInTheFirstPass)
{
    // Exact correspondences between two frames; in the second case a point of weight NaN
    // fits by its x, y and z but is NaN throughout once moved, so every fit after the first
    // pass fails: frame 1 must keep what the first pass found instead of being moved by it
    // again.
    const Frame G = Transform(0.5, 0.5, -0.5, 1, 2, 3);
    const Frame start = Transform(0, 0, 0.1, 0, 0, 0);
    for (bool failLater : {false, true}) {
        std::mt19937 rng(2);
        const VectorArray X = Cloud(rng, 5, 3.0);
        VectorArraySet inA(4);
        VectorArraySet inB(4);
        // Entry 0 * 2 + 1 is the pair of frames 0 and 1; the other three stay empty.
        inA[1] = X;
        inB[1] = InverseTimes(G, X);
        if (failLater)
            inB[1](3, 2) = std::numeric_limits<double>::quiet_NaN();
        FrameSet T(2);
        T[1] = start;
        AlignFrameNetwork(inA, inB, 2, T);
        // The fit works on the points as given, not as moved by start, and finds G, which is then
        // put in front of the starting frame. Applied once more it would give G * G * start.
        EXPECT_TRUE(T[1].IsEqual(G * start, kFit)) << failLater;
        EXPECT_EQ(T[0], Frame());
    }
}
