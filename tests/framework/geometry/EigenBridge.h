/*
 * Copies matrices element by element between FltMatrix and Eigen, so that a test can compute the
 * same result with both and compare. Results travel through ToEigen or Xyz into Near, which
 * reports success or the largest difference. IsRotation judges a frame by Eigen's arithmetic
 * alone, through Block3.
 */
#ifndef EIGENBRIDGE_H
#define EIGENBRIDGE_H

// Conversions between FltMatrix and Eigen, the independent reference of the geometry tests.
#include "geometry/FltMatrix.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>

inline FltMatrix FromEigen(const Eigen::MatrixXd& e)
{
    // Eigen counts in a wider signed type, hence the casts to int.
    FltMatrix m(static_cast<int>(e.rows()), static_cast<int>(e.cols()));
    for (int c = 0; c < m.GetNumberOfColumns(); ++c)
        for (int r = 0; r < m.GetNumberOfRows(); ++r)
            m(r, c) = e(r, c);
    return m;
}

inline Eigen::MatrixXd ToEigen(const FltMatrix& m)
{
    Eigen::MatrixXd e(m.GetNumberOfRows(), m.GetNumberOfColumns());
    for (int c = 0; c < m.GetNumberOfColumns(); ++c)
        for (int r = 0; r < m.GetNumberOfRows(); ++r)
            e(r, c) = m(r, c);
    return e;
}

// The top-left 3 x 3 block.
inline Eigen::Matrix3d Block3(const FltMatrix& m)
{
    // The fixed size needs at least three rows and three columns in m.
    Eigen::Matrix3d e;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            e(r, c) = m(r, c);
    return e;
}

// x, y and z of a point array.
inline Eigen::Matrix3Xd Xyz(const FltMatrix& P)
{
    // The return type turns the row view into a matrix of its own before the temporary it refers
    // to is gone.
    return ToEigen(P).topRows(3);
}

// Whether the top-left 3 x 3 block is orthonormal with determinant 1, within tol.
inline bool IsRotation(const FltMatrix& f, double tol)
{
    const Eigen::Matrix3d R = Block3(f);
    return (R.transpose() * R - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff() < tol
        && std::fabs(R.determinant() - 1.0) < tol;
}

inline ::testing::AssertionResult Near(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double tol)
{
    // Eigen requires equal shapes for the subtraction below, so unequal ones must return first.
    if (a.rows() != b.rows() || a.cols() != b.cols())
        return ::testing::AssertionFailure() << "shapes " << a.rows() << "x" << a.cols() << " and " << b.rows() << "x" << b.cols();
    const double difference = (a - b).cwiseAbs().maxCoeff();
    if (difference <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "largest difference " << difference << " above " << tol << "\n"
                                         << a << "\nagainst\n" << b;
}

#endif
