// Determinants, the singular value decomposition and the solvers built on it, with Eigen as
// the independent reference. The decomposition calls a value converged once what is left
// beside it is below 1e-10 of the matrix's norm, so results are compared to a few times
// that, relative to the largest singular value.
#include "framework/geometry/EigenBridge.h"
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/FltMatrix.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Ten times the 1e-10 at which the decomposition stops. Checks on matrices that may be large
// multiply it by the largest singular value.
constexpr double kConverged = 1e-9;

// U S V' of a decomposition.
Eigen::MatrixXd Product(const FltMatrix& U, const FltMatrix& S, const FltMatrix& V)
{
    return ToEigen(U) * ToEigen(S) * ToEigen(V).transpose();
}

// A random m x n matrix of rank r (r = min(m, n) for full rank).
Eigen::MatrixXd RandomOfRank(int m, int n, int r)
{
    // The m x r and r x n factors cap the rank at r, and random factors reach it. Eigen's Random
    // draws from std::rand, so the std::srand in a test fixes the matrices it sees.
    return Eigen::MatrixXd::Random(m, r) * Eigen::MatrixXd::Random(r, n);
}

// S may be rectangular, so the shorter side bounds the loop: a 4x2 and a 2x4 S both give two
// values.
std::vector<double> Diagonal(const FltMatrix& S)
{
    std::vector<double> d;
    for (int i = 0; i < std::min(S.GetNumberOfRows(), S.GetNumberOfColumns()); ++i)
        d.push_back(S(i, i));
    return d;
}

FltMatrix Failing()
{
    // Not a number never converges.
    FltMatrix A = M({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}});
    A(1, 1) = std::numeric_limits<double>::quiet_NaN();
    return A;
}

}

TEST(Determinant, LeadingBlocksAgainstEigen)
{
    // Exact comparison holds here because 1*4 - 2*3 involves only small integers, which doubles
    // represent without rounding.
    EXPECT_EQ(M({{1, 2}, {3, 4}}).Det2(), -2.0);
    EXPECT_EQ(FltMatrix(Eye(3, 3)).Det3(), 1.0);
    // Only the leading block counts.
    EXPECT_EQ(M({{1, 2, 9}, {3, 4, 9}, {9, 9, 9}}).Det2(), -2.0);
    std::srand(3);
    for (int i = 0; i < 50; ++i) {
        const Eigen::MatrixXd a = Eigen::MatrixXd::Random(4, 4);
        const FltMatrix A = FromEigen(a);
        // Elements lie in [-1, 1], so these determinants stay at 4 or below in magnitude and an
        // absolute tolerance is enough.
        EXPECT_NEAR(A.Det2(), a.topLeftCorner(2, 2).determinant(), 1e-14);
        EXPECT_NEAR(A.Det3(), a.topLeftCorner(3, 3).determinant(), 1e-14);
    }
}

TEST(Determinant, UnitDeterminantIsStrict)
{
    const double tol = 0.1;
    struct Case {
        double det;
        bool unit;
    };
    // The tolerance applies on both sides of 1: 0.95 and 1.05 are off by 0.05 and pass, 0.85 and
    // 1.15 are off by 0.15 and fail.
    for (const Case c : {Case{0.95, true}, Case{0.85, false}, Case{1.15, false}, Case{1.05, true}}) {
        FltMatrix frame(Eye(4, 4));
        // Replacing one diagonal element of the identity makes the determinant equal to that
        // element.
        frame(2, 2) = c.det;
        EXPECT_EQ(frame.HasUnitDeterminant(tol), c.unit) << c.det;
    }
    FltMatrix nan(Eye(3, 3));
    // The determinant becomes NaN, and comparisons with NaN are false. A check written as "reject
    // when further from 1 than tol" would therefore accept this matrix.
    nan(0, 0) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(nan.HasUnitDeterminant(tol));
}

TEST(SingularValueDecomposition, ShapesOfTheEconomyAndFullForms)
{
    struct Case {
        int m, n;
        bool full;
        std::string U, S, V;
    };
    // The economy form only changes tall matrices, where it drops the columns of U and rows of S
    // beyond n: 4x2 gives a 4x2 U instead of 4x4. Wide matrices have the same shapes either way,
    // with V square.
    const Case cases[] = {
        {4, 2, false, "4x2", "2x2", "2x2"},
        {4, 2, true, "4x4", "4x2", "2x2"},
        {2, 4, false, "2x2", "2x4", "4x4"},
        {2, 4, true, "2x2", "2x4", "4x4"},
        {3, 3, true, "3x3", "3x3", "3x3"},
        {1, 5, false, "1x1", "1x5", "5x5"},
        {5, 1, true, "5x5", "5x1", "1x1"},
    };
    std::srand(5);
    for (const Case& c : cases) {
        const Eigen::MatrixXd a = Eigen::MatrixXd::Random(c.m, c.n);
        FltMatrix U, S, V;
        // Stops the test on failure, since the factors compared below mean something only after a
        // result of 1.
        ASSERT_EQ(FltMatrix::SingularValueDecomposition(FromEigen(a), U, S, V, c.full), 1);
        EXPECT_EQ(Shape(U), c.U) << c.m << "x" << c.n << " " << c.full;
        EXPECT_EQ(Shape(S), c.S) << c.m << "x" << c.n << " " << c.full;
        EXPECT_EQ(Shape(V), c.V) << c.m << "x" << c.n << " " << c.full;
        // Both forms must rebuild the matrix, because what the economy form leaves out would only
        // be multiplied by zero rows of S.
        EXPECT_TRUE(Near(Product(U, S, V), a, kConverged)) << c.m << "x" << c.n << " " << c.full;
    }
}

TEST(SingularValueDecomposition, SignsAreTakenIntoTheFactorsAndValuesSorted)
{
    const FltMatrix A = M({{1, 0, 0}, {0, -2, 0}, {0, 0, 3}});
    FltMatrix U, S, V;
    ASSERT_EQ(FltMatrix::SingularValueDecomposition(A, U, S, V, false), 1);
    // The input's diagonal 1, -2, 3 must come back as 3, 2, 1: ordered by size, with the minus of
    // -2 moved into U or V. The product check that follows shows that the sign was moved and not
    // lost.
    EXPECT_EQ(Diagonal(S), (std::vector<double>{3, 2, 1}));
    EXPECT_TRUE(Near(Product(U, S, V), ToEigen(A), 1e-15));

    // The core alone leaves the values unsorted, but never negative.
    FltMatrix core(A);
    FltMatrix w, v;
    ASSERT_EQ(core.SvdCore(w, v), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(w[i], 0.0);
}

TEST(SingularValueDecomposition, AgainstEigenOnRandomAndRankDeficientMatrices)
{
    std::srand(11);
    const int sizes[] = {1, 2, 3, 4, 5, 8, 13};
    for (int m : sizes) {
        for (int n : sizes) {
            // Each size is tried at full rank and at about half of it, so 8x13 runs with ranks 8
            // and 4. The lower limit of 1 keeps 1x1 from asking for rank 0, which would leave no
            // singular value to scale by.
            for (int r : {std::min(m, n), std::max(1, std::min(m, n) / 2)}) {
                const Eigen::MatrixXd a = RandomOfRank(m, n, r);
                const Eigen::JacobiSVD<Eigen::MatrixXd> reference(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
                const Eigen::VectorXd sigma = reference.singularValues();
                // Relative to the largest singular value, but never tighter than 1e-9, so matrices
                // with small values are not held to less than that.
                const double tol = kConverged * std::max(1.0, sigma(0));
                const std::string name = std::to_string(m) + "x" + std::to_string(n) + " rank " + std::to_string(r);
                for (bool full : {false, true}) {
                    FltMatrix U, S, V;
                    ASSERT_EQ(FltMatrix::SingularValueDecomposition(FromEigen(a), U, S, V, full), 1) << name;
                    ASSERT_TRUE(Near(Product(U, S, V), a, tol)) << name;
                    const std::vector<double> values = Diagonal(S);
                    // Eigen returns its values in decreasing order, so comparing index by index
                    // also checks the sorting of S.
                    for (int i = 0; i < sigma.size(); ++i)
                        EXPECT_NEAR(values[i], sigma(i), tol) << name << " value " << i;
                    const Eigen::MatrixXd v = ToEigen(V);
                    // V is n x n in both forms, so all its columns must be orthonormal, including
                    // those that belong to zero singular values.
                    EXPECT_TRUE(Near(v.transpose() * v, Eigen::MatrixXd::Identity(n, n), tol)) << name;
                    // The left factor is orthonormal on the values that are not zero; the
                    // others only meet zero singular values.
                    const Eigen::MatrixXd u = ToEigen(U).leftCols(r);
                    EXPECT_TRUE(Near(u.transpose() * u, Eigen::MatrixXd::Identity(r, r), 1e-8)) << name;
                    // Singular vectors of a value well apart from its neighbours are unique up
                    // to their sign.
                    for (int i = 0; i < r; ++i) {
                        // Distance from value i to its nearest neighbour. The first value has none
                        // above and uses its own size there; the last is measured against zero.
                        // For 10, 6, 5.8 the gaps are 4, 0.2 and 0.2, so with a limit of 0.5 only
                        // the first pair of vectors is compared.
                        const double gap = std::min(i > 0 ? sigma(i - 1) - sigma(i) : sigma(0),
                                                    i + 1 < sigma.size() ? sigma(i) - sigma(i + 1) : sigma(i));
                        if (gap < 0.05 * sigma(0))
                            continue;
                        // Flipping u and v together leaves their product unchanged, so one sign,
                        // taken from V, must serve both columns. Choosing a separate sign for U
                        // would hide a pair whose signs disagree.
                        const double sign = v.col(i).dot(reference.matrixV().col(i)) < 0 ? -1.0 : 1.0;
                        EXPECT_TRUE(Near(sign * v.col(i), reference.matrixV().col(i), 1e-7)) << name << " V column " << i;
                        EXPECT_TRUE(Near(sign * ToEigen(U).col(i), reference.matrixU().col(i), 1e-7)) << name << " U column " << i;
                    }
                }
            }
        }
    }
}

TEST(SingularValueDecomposition, ResiduesTooSmallToDivideByStayFinite)
{
    // Rotations whose elements near 1e-304 leave subnormal residues in the reduction: dividing
    // by them filled V with infinities while the decomposition reported success.
    const FltMatrix cases[] = {
        M({{1, 3.51001e-304, 8.24499e-305}, {3e-304, -0.683157, -0.730271}, {-2e-304, 0.730271, -0.683157}}),
        M({{-1, -1.41421e-304, 1.41421e-304}, {0, -0.707107, -0.707107}, {2e-304, -0.707107, 0.707107}}),
        M({{1, -1.0001e-308, 1e-304}, {1e-304, 0.00010001, -1}, {0, 1, 0.00010001}}),
    };
    for (const FltMatrix& A : cases) {
        const Eigen::MatrixXd a = ToEigen(A);
        // Without the compute flags Eigen delivers singular values only, which is all the
        // reference needs here.
        const Eigen::VectorXd sigma = Eigen::JacobiSVD<Eigen::MatrixXd>(a).singularValues();
        FltMatrix U, S, V;
        ASSERT_EQ(FltMatrix::SingularValueDecomposition(A, U, S, V, true), 1) << a;
        // A result of 1 does not prove usable factors, so each is checked for infinities and NaN
        // directly.
        EXPECT_TRUE(ToEigen(U).allFinite() && ToEigen(V).allFinite()) << a;
        // The matrices are close to rotations, so sigma(0) is about 1 and the tolerance is close
        // to 1e-9 in absolute terms.
        EXPECT_TRUE(Near(Product(U, S, V), a, kConverged * sigma(0))) << a;
        const std::vector<double> values = Diagonal(S);
        for (int i = 0; i < sigma.size(); ++i)
            EXPECT_NEAR(values[i], sigma(i), kConverged * sigma(0)) << a;
    }
}

TEST(SingularValueDecomposition, NonConvergenceIsReportedByEveryCaller)
{
    const FltMatrix A = Failing();
    FltMatrix U, S, V;
    EXPECT_EQ(FltMatrix::SingularValueDecomposition(A, U, S, V, false), 0);
    // S is sized even when the decomposition fails, so its shape tells a caller nothing about
    // success; only the returned 0 does.
    EXPECT_EQ(Shape(S), "3x3");

    const FltMatrix B = M({{1, 2, 3}});
    // The 7 is a marker: the form with a result flag must leave X as it was when it fails.
    FltMatrix X = M({{7}});
    EXPECT_EQ(B.RightDivide(A, X, 0.0), 0);
    EXPECT_EQ(X, M({{7}}));
    // Forms without a flag report the failure through an empty result.
    EXPECT_EQ(Shape(FltMatrix(RightDivide(B, A))), "0x0");
    FltMatrix replaced(B);
    // Dividing in place loses the old contents on failure: B's values are replaced by the empty
    // matrix, not kept.
    replaced.RightDivide(A);
    EXPECT_EQ(Shape(replaced), "0x0");
    FltMatrix into;
    into.LeftDivide(A, Transpose(B));
    EXPECT_EQ(Shape(into), "0x0");

    // The left division still computes its solution.
    EXPECT_EQ(FltMatrix::LeftDivide(A, Transpose(B), X, 0.0), 0);
    EXPECT_EQ(Shape(X), "3x1");

    // A failed decomposition gives rank 0, the same answer as a matrix of zeros, so Rank alone
    // cannot tell the two apart.
    EXPECT_EQ(A.Rank(), 0);
}

TEST(Rank, CountsValuesAboveTheCutOff)
{
    // The first two rows are equal, which leaves two independent ones.
    EXPECT_EQ(M({{1, 2, 3}, {1, 2, 3}, {0, 1, 5}}).Rank(), 2);
    EXPECT_EQ(FltMatrix().Rank(), 0);
    EXPECT_EQ(M({{0, 0}, {0, 0}}).Rank(), 0);
    EXPECT_EQ(M({{1, 2, 3, 4}}).Rank(), 1);
    // An explicit cut-off: only values strictly above it count.
    EXPECT_EQ(M({{4, 0}, {0, 2}}).Rank(2.0), 1);
    // The singular values are 4 and 2. A cut-off of exactly 2 leaves out the 2, and one just below
    // it lets both count.
    EXPECT_EQ(M({{4, 0}, {0, 2}}).Rank(1.999), 2);

    // Rounding leaves the surplus singular values of these products tiny but seldom exactly zero,
    // so the default cut-off has to lie above that noise and below the smallest genuine value.
    std::srand(17);
    for (int m : {2, 5, 9})
        for (int n : {2, 5, 9})
            for (int r = 1; r <= std::min(m, n); ++r)
                EXPECT_EQ(FromEigen(RandomOfRank(m, n, r)).Rank(), r) << m << "x" << n << " rank " << r;
}

TEST(Norm2, VectorLengthOrLargestSingularValue)
{
    // A row and a column holding 3 and 4 both have length 5, so orientation must not matter.
    EXPECT_EQ(M({{3, 4}}).Norm2(), 5.0);
    EXPECT_EQ(M({{3}, {4}}).Norm2(), 5.0);
    // The larger value stands second, so taking the first diagonal element would give 1 instead of
    // 7.
    EXPECT_EQ(M({{1, 0}, {0, 7}}).Norm2(), 7.0);
    EXPECT_EQ(FltMatrix().Norm2(), 0.0);
    std::srand(19);
    for (int m : {2, 3, 6})
        for (int n : {2, 3, 6}) {
            const Eigen::MatrixXd a = Eigen::MatrixXd::Random(m, n);
            const double sigma = Eigen::JacobiSVD<Eigen::MatrixXd>(a).singularValues()(0);
            EXPECT_NEAR(FromEigen(a).Norm2(), sigma, kConverged * sigma) << m << "x" << n;
        }
}

TEST(Norm2, FailedDecompositionIsNotANumber)
{
    // A decomposition that fails has no largest singular value to give; the values it left
    // are not the matrix's, and the largest of them against 0 was 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 2e154 squared is 4e308, beyond the largest double of about 1.8e308, although the norm itself
    // is well within range.
    const FltMatrix big = M({{1e154, 2e154}, {1.5e154, 0.5e154}});
    const double bigNorm = Eigen::JacobiSVD<Eigen::MatrixXd>(ToEigen(big)).singularValues()(0);
    const struct {
        FltMatrix A;
        double norm;  // NaN where the matrix has no norm
    } cases[] = {
        {M({{1, nan}, {3, 4}}), nan},
        {M({{1, 2, 3}, {4, 5, 6}, {7, 8, nan}}), nan},
        {M({{inf, 0}, {0, 1}}), inf},
        // Squares of its elements overflow in the decomposition.
        {big, bigNorm},
    };
    for (const auto& c : cases) {
        // Three outcomes are accepted. Equality is needed for the infinite norm, because inf - inf
        // is NaN and fails the tolerance test; the tolerance serves the finite norm. Where the
        // expected norm is NaN, only NaN passes. The result 0 fails in every case.
        const double norm = c.A.Norm2();
        // Not a number, or the norm itself.
        EXPECT_TRUE(std::isnan(norm) || norm == c.norm || std::fabs(norm - c.norm) <= kConverged * c.norm)
            << Text(c.A) << " gives " << norm;
    }
}

TEST(PseudoInverse, FullColumnRankIsTheNormalEquationsInverse)
{
    const FltMatrix A = M({{1, 2}, {3, 4}, {5, 7}});
    // Starts at a value no rank can have, so a call that left it unset would show.
    int rank = -1;
    const FltMatrix P = PseudoInverse(A, rank);
    EXPECT_EQ(rank, 2);
    EXPECT_EQ(Shape(P), "2x3");
    const Eigen::MatrixXd a = ToEigen(A);
    // The formula needs A'A to be invertible, which holds because the two columns of A are
    // independent.
    EXPECT_TRUE(Near(ToEigen(P), (a.transpose() * a).inverse() * a.transpose(), 1e-13));
}

TEST(PseudoInverse, AgainstEigenOnAnyShapeAndRank)
{
    std::srand(23);
    for (int m : {1, 2, 3, 5, 8})
        for (int n : {1, 2, 3, 5, 8})
            for (int r = 1; r <= std::min(m, n); ++r) {
                const Eigen::MatrixXd a = RandomOfRank(m, n, r);
                // Eigen gets this from an orthogonal decomposition that copes with missing rank,
                // so the reference does not rest on a singular value decomposition.
                const Eigen::MatrixXd reference = a.completeOrthogonalDecomposition().pseudoInverse();
                int rank = -1;
                const FltMatrix P = PseudoInverse(FromEigen(a), rank);
                EXPECT_EQ(rank, r) << m << "x" << n;
                // The inverse grows with 1 / smallest kept singular value.
                const Eigen::VectorXd sigma = Eigen::JacobiSVD<Eigen::MatrixXd>(a).singularValues();
                // An error of size sigma(0) * 1e-9 in the matrix is magnified by the inverse
                // square of the smallest kept value. With sigma(0) = 2 and a smallest value of 0.1
                // the tolerance is 1e-9 * 2 / 0.01 = 2e-7.
                const double tol = kConverged * sigma(0) / (sigma(r - 1) * sigma(r - 1));
                EXPECT_TRUE(Near(ToEigen(P), reference, tol)) << m << "x" << n << " rank " << r;
            }
}

TEST(PseudoInverse, OfDiagonalKeepsValuesAboveTheCutOff)
{
    int rank = -1;
    const FltMatrix S = M({{4, 0, 0}, {0, 2, 0}});
    // The result has the transposed shape, 3x2 for a 2x3 diagonal, with 1/4 and 1/2 on it.
    EXPECT_EQ(FltMatrix(PseudoInverseOfDiagonal(S, rank)), M({{0.25, 0}, {0, 0.5}, {0, 0}}));
    EXPECT_EQ(rank, 2);
    // With the cut-off at 3 the value 2 is dropped: its place holds 0, not 1/2, and the rank falls
    // to 1.
    EXPECT_EQ(FltMatrix(PseudoInverseOfDiagonal(S, rank, 3.0)), M({{0.25, 0}, {0, 0}, {0, 0}}));
    EXPECT_EQ(rank, 1);
    // Without an explicit cut-off, 1e-12 beside 2 counts as zero. Inverting it would put 1e12 into
    // the result.
    EXPECT_EQ(FltMatrix(PseudoInverseOfDiagonal(M({{2, 0}, {0, 1e-12}}))), M({{0.5, 0}, {0, 0}}));
    EXPECT_EQ(M({{5, 0}, {0, 3}, {0, 0}}).RankOfDiagonal(), 2);
    // The comparison is strict here too: a value of 3 does not count against a cut-off of 3.
    EXPECT_EQ(M({{5, 0}, {0, 3}, {0, 0}}).RankOfDiagonal(3.0), 1);
    // The larger dimension times the largest value times 1e-10, here 1.5e-9, so the cut-off scales
    // with the matrix.
    EXPECT_DOUBLE_EQ(M({{5, 0}, {0, 3}, {0, 0}}).DiagonalTolerance(), 3 * 5 * 1e-10);
    EXPECT_EQ(FltMatrix().DiagonalTolerance(), 0.0);
}

TEST(Division, LeftDivideSolvesSquareSystemsAndLeastSquares)
{
    const FltMatrix A = M({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}});
    const FltMatrix B = M({{1, 2}, {3, 4}, {5, 6}});
    FltMatrix X;
    // The final 0.0 asks for the default cut-off and not for a cut at zero; the rank-deficient
    // systems below depend on that to get the minimum-norm solution.
    ASSERT_EQ(FltMatrix::LeftDivide(A, B, X, 0.0), 1);
    EXPECT_TRUE(Near(ToEigen(A) * ToEigen(X), ToEigen(B), 1e-13));

    std::srand(29);
    for (int m : {1, 2, 4, 7})
        for (int n : {1, 2, 4, 7})
            for (int r = 1; r <= std::min(m, n); ++r) {
                const Eigen::MatrixXd a = RandomOfRank(m, n, r);
                const Eigen::MatrixXd b = Eigen::MatrixXd::Random(m, 3);
                // The minimum-norm least-squares solution.
                const Eigen::MatrixXd reference = a.completeOrthogonalDecomposition().solve(b);
                const Eigen::VectorXd sigma = Eigen::JacobiSVD<Eigen::MatrixXd>(a).singularValues();
                // The bound used for the pseudo-inverse, widened by the size of b because errors
                // in the solution grow with the right-hand side.
                const double tol = kConverged * sigma(0) / (sigma(r - 1) * sigma(r - 1)) * (1 + b.norm());
                const std::string name = std::to_string(m) + "x" + std::to_string(n) + " rank " + std::to_string(r);

                FltMatrix solution;
                // The same system goes through the form with a flag, the free function, the member
                // that stores a quotient and the one that divides in place. All must agree with
                // one reference.
                ASSERT_EQ(FltMatrix::LeftDivide(FromEigen(a), FromEigen(b), solution, 0.0), 1);
                EXPECT_TRUE(Near(ToEigen(solution), reference, tol)) << name;
                EXPECT_TRUE(Near(ToEigen(FltMatrix(LeftDivide(FromEigen(a), FromEigen(b)))), reference, tol)) << name;
                FltMatrix into;
                into.LeftDivide(FromEigen(a), FromEigen(b));
                EXPECT_TRUE(Near(ToEigen(into), reference, tol)) << name;
                // Starts as the divisor A and ends as the solution, so its shape changes from m x
                // n to n x 3.
                FltMatrix replaced = FromEigen(a);
                replaced.LeftDivide(FromEigen(b));
                EXPECT_TRUE(Near(ToEigen(replaced), reference, tol)) << name;

                // X A = C: the transposed problem.
                const Eigen::MatrixXd c = b.transpose();
                FltMatrix right;
                ASSERT_EQ(FromEigen(c).RightDivide(FromEigen(a.transpose()), right, 0.0), 1);
                EXPECT_TRUE(Near(ToEigen(right), reference.transpose(), tol)) << name;
                EXPECT_TRUE(Near(ToEigen(FltMatrix(RightDivide(FromEigen(c), FromEigen(a.transpose())))),
                                 reference.transpose(), tol)) << name;
            }
}

TEST(Division, ZeroSingularValuesNeverDivide)
{
    const FltMatrix U = M({{1, 0}, {0, 1}});
    const FltMatrix w = M({{2}, {0}});
    const FltMatrix V = M({{1, 0}, {0, 1}});
    FltMatrix X;
    // With identity factors each component is simply divided by its value: 4 / 2 = 2. The second
    // meets a zero value and must give 0, where 9 / 0 would be infinite.
    SvdSolveLeft(U, w, V, M({{4}, {9}}), X);
    EXPECT_EQ(X, M({{2}, {0}}));
    SvdSolveRight(M({{4, 9}}), U, w, V, X);
    EXPECT_EQ(X, M({{2, 0}}));

    FltMatrix values = M({{5}, {1e-12}, {0}});
    int count = -1;
    // The 3x3 matrix supplies only the dimensions here. 1e-12 is cleared although it is above 0.0,
    // which shows that 0.0 selects the default cut-off; the count covers the values kept.
    FltMatrix(3, 3).TruncateSingularValues(values, count, 0.0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(values, M({{5}, {0}, {0}}));
    // The largest value 3 times the larger dimension 4 times 1e-10, which is 1.2e-9.
    EXPECT_DOUBLE_EQ(FltMatrix(4, 2).SingularValueTolerance(M({{3}, {1}})), 3 * 4 * 1e-10);
}

TEST(Division, SizesThatDoNotFitFailAndReadNothingOutside)
{
    // For A of m x n, A \ B needs B of m rows and B / A needs B of n columns. Every form
    // fails: the one with a result flag returns 0 and leaves X alone, the others deliver the
    // empty matrix.
    struct Case {
        int aRows, aColumns, bRows, bColumns;
    };
    const Case cases[] = {
        {3, 3, 2, 1},  // B short of a row
        {3, 3, 4, 1},  // B with a row too many
        {2, 4, 3, 2},  // wide A
        {4, 2, 2, 4},  // tall A, B with A's column count
        {3, 3, 0, 0},  // empty B
        {0, 0, 2, 1},  // empty A
    };
    std::srand(31);
    for (const Case& c : cases) {
        const FltMatrix A = FromEigen(Eigen::MatrixXd::Random(c.aRows, c.aColumns));
        const FltMatrix B = FromEigen(Eigen::MatrixXd::Random(c.bRows, c.bColumns));
        const std::string name = Shape(A) + " \\ " + Shape(B);
        // The marker is set once and serves both directions, since neither flagged form may touch
        // X when the sizes do not fit.
        FltMatrix X = M({{7}});
        EXPECT_EQ(FltMatrix::LeftDivide(A, B, X, 0.0), 0) << name;
        EXPECT_EQ(X, M({{7}})) << name;
        EXPECT_EQ(Shape(FltMatrix(LeftDivide(A, B))), "0x0") << name;
        FltMatrix into = M({{7}});
        into.LeftDivide(A, B);
        EXPECT_EQ(Shape(into), "0x0") << name;
        // The dividend's place is taken by A itself, whose contents are given up even when the
        // division is refused.
        FltMatrix replaced(A);
        replaced.LeftDivide(B);
        EXPECT_EQ(Shape(replaced), "0x0") << name;

        // The same quotient from the right: B' / A' needs B' of m columns.
        const FltMatrix At = Transpose(A);
        const FltMatrix Bt = Transpose(B);
        EXPECT_EQ(Bt.RightDivide(At, X, 0.0), 0) << name;
        EXPECT_EQ(X, M({{7}})) << name;
        EXPECT_EQ(Shape(FltMatrix(RightDivide(Bt, At))), "0x0") << name;
        FltMatrix quotient = M({{7}});
        quotient.RightDivide(Bt, At);
        EXPECT_EQ(Shape(quotient), "0x0") << name;
        FltMatrix divided(Bt);
        divided.RightDivide(At);
        EXPECT_EQ(Shape(divided), "0x0") << name;
    }
}

TEST(Division, NotANumberNeverSolvesToZero)
{
    // A value that is not a number (an infinite one becomes one in the reduction) is not at
    // or below the cut-off: the decomposition fails and the value reaches the solution.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        FltMatrix A;
        FltMatrix B;
    } cases[] = {
        {M({{nan}, {1}, {2}}), M({{1}, {2}, {3}})},
        {M({{1}, {inf}, {2}}), M({{1}, {2}, {3}})},
        {M({{nan}}), M({{1}})},
        {M({{inf}}), M({{1}})},
        {M({{-inf}}), M({{1}})},
        {M({{nan, 1}}), M({{1}})},
        {M({{1, 2}, {3, nan}}), M({{1}, {2}})},
    };
    // False as soon as one element is infinite or NaN.
    const auto finite = [](const FltMatrix& m) { return ToEigen(m).allFinite(); };
    for (const auto& c : cases) {
        const std::string name = Text(c.A);
        FltMatrix U, S, V;
        EXPECT_EQ(FltMatrix::SingularValueDecomposition(c.A, U, S, V, false), 0) << name;
        FltMatrix X;
        EXPECT_EQ(FltMatrix::LeftDivide(c.A, c.B, X, 0.0), 0) << name;
        // X gets the size of a solution, n x 1, even on failure. This differs from sizes that do
        // not fit, where X is left alone.
        EXPECT_EQ(Shape(X), std::to_string(c.A.GetNumberOfColumns()) + "x1") << name;
        // A caller that ignores the flag must still meet a non-finite element, and not a plausible
        // vector of zeros.
        EXPECT_FALSE(finite(X)) << name << " gives " << Text(X);
        EXPECT_FALSE(finite(FltMatrix(LeftDivide(c.A, c.B)))) << name;
        EXPECT_FALSE(finite(FltMatrix(PseudoInverse(c.A)))) << name;
        FltMatrix Y = M({{7}});
        // The flagged right division keeps its target unchanged for these inputs as well.
        EXPECT_EQ(Transpose(c.B).RightDivide(Transpose(c.A), Y, 0.0), 0) << name;
        EXPECT_EQ(Y, M({{7}})) << name;
    }

    // A diagonal that holds one keeps it in its pseudo-inverse.
    int rank = -1;
    // The 4 is inverted as usual and the NaN stays in its place. The rank counts only the 4,
    // because NaN is not above any cut-off.
    const FltMatrix P = PseudoInverseOfDiagonal(M({{4, 0}, {0, nan}}), rank);
    EXPECT_EQ(P(0, 0), 0.25);
    EXPECT_TRUE(std::isnan(P(1, 1)));
    EXPECT_EQ(rank, 1);
    // The NaN stands first on purpose of the check: the cut-off must still come from 3. A cut-off
    // that had become NaN would compare false with 1e-12 and leave it uncleared.
    FltMatrix values = M({{nan}, {3}, {1e-12}});
    int count = -1;
    FltMatrix(3, 3).TruncateSingularValues(values, count, 0.0);
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_EQ(values[1], 3.0);
    EXPECT_EQ(values[2], 0.0);
    EXPECT_EQ(count, 1);
}

TEST(Division, RelativeEquality)
{
    // The limit lies between relative differences of 1e-11 and 1e-9.
    EXPECT_TRUE(IsRelativelyEqual(1.0, 1.0 + 1e-11));
    EXPECT_FALSE(IsRelativelyEqual(1.0, 1.0 + 1e-9));
    EXPECT_TRUE(IsRelativelyEqual(0.0, 0.0));
    // Against zero even 1e-300 is a difference as large as the number itself, so closeness in
    // absolute terms does not make the two equal.
    EXPECT_FALSE(IsRelativelyEqual(0.0, 1e-300));
}
