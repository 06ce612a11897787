// Products, transposes and column statistics against Eigen, an independent implementation.
#include "geometry/FltMatrix.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cstdlib>

namespace {

// Copies element by element through the (row, column) operators, so neither library's storage
// order matters. The casts narrow Eigen's index type to the int that FltMatrix takes.
FltMatrix FromEigen(const Eigen::MatrixXd& e)
{
    FltMatrix m(static_cast<int>(e.rows()), static_cast<int>(e.cols()));
    for (int c = 0; c < m.GetNumberOfColumns(); ++c)
        for (int r = 0; r < m.GetNumberOfRows(); ++r)
            m(r, c) = e(r, c);
    return m;
}

// The sizes are asserted first so that the loops stay inside both matrices. A failed ASSERT
// returns from this helper alone, and the calling test goes on. A tol of 0 demands equal values,
// though 0.0 and -0.0 still match.
void ExpectNear(const FltMatrix& m, const Eigen::MatrixXd& e, double tol)
{
    ASSERT_EQ(m.GetNumberOfRows(), e.rows());
    ASSERT_EQ(m.GetNumberOfColumns(), e.cols());
    for (int c = 0; c < m.GetNumberOfColumns(); ++c)
        for (int r = 0; r < m.GetNumberOfRows(); ++r)
            ASSERT_NEAR(m(r, c), e(r, c), tol) << r << ", " << c;
}

}

TEST(EigenReference, ProductsAndTransposesOfManyShapes)
{
    // Eigen's Random draws from std::rand, so the seed makes the matrices repeatable with a given
    // C library.
    std::srand(7);
    const int sizes[] = {1, 2, 3, 4, 7, 16, 33};
    for (int m : sizes) {
        for (int k : sizes) {
            for (int n : sizes) {
                const Eigen::MatrixXd a = Eigen::MatrixXd::Random(m, k);
                const Eigen::MatrixXd b = Eigen::MatrixXd::Random(k, n);
                const FltMatrix A = FromEigen(a);
                const FltMatrix B = FromEigen(b);
                // Each element is a sum of k products of values within [-1, 1], so the allowance
                // for rounding grows with k: 3.3e-11 for k = 33.
                ExpectNear(FltMatrix(A * B), a * b, 1e-12 * k);
                ExpectNear(FltMatrix(Transpose(A)), a.transpose(), 0);
                FltMatrix t = B;
                t.Transpose();
                ExpectNear(t, b.transpose(), 0);
            }
        }
    }
}

TEST(EigenReference, ColumnStatisticsAndElementwiseWork)
{
    const Eigen::MatrixXd a = Eigen::MatrixXd::Random(50, 9);
    const Eigen::MatrixXd b = Eigen::MatrixXd::Random(50, 9);
    const FltMatrix A = FromEigen(a);
    const FltMatrix B = FromEigen(b);
    ExpectNear(FltMatrix(ColumnSum(A)), a.colwise().sum(), 1e-13);
    ExpectNear(FltMatrix(ColumnMean(A)), a.colwise().mean(), 1e-14);
    ExpectNear(FltMatrix(ColumnMax(A)), a.colwise().maxCoeff(), 0);
    // The 50 is the row count of a: rms and deviation divide by n, not n - 1.
    ExpectNear(FltMatrix(ColumnRms(A)), (a.array().square().colwise().sum() / 50).sqrt().matrix(), 1e-14);
    const Eigen::MatrixXd centred = a.rowwise() - a.colwise().mean();
    ExpectNear(FltMatrix(ColumnStdDev(A)), (centred.array().square().colwise().sum() / 50).sqrt().matrix(), 1e-14);
    ExpectNear(FltMatrix(ElemMult(A, B)), a.cwiseProduct(b), 0);
    // Doubling is exact in binary, so the sum rounds once on either side and can be compared with
    // tolerance 0.
    ExpectNear(FltMatrix(A + B * 2.0), a + b * 2.0, 0);
    ExpectNear(FltMatrix(Abs(A)), a.cwiseAbs(), 0);
}
