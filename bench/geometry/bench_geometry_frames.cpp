// The singular value decomposition and frames applied to point arrays, each beside its Eigen
// twin of the same name.
//
// Svd: U, the singular values and V of a random square matrix (3 x 3, 4 x 4, 100 x 100),
// every call making its factors anew on both sides. Eigen's JacobiSVD is its method for small
// matrices, BDCSVD the one for large ones (it hands matrices below 16 x 16 to Jacobi).
//
// ApplyFrame: a rigid transform applied to 1000 points, the result a new array: for the
// frame a 4 x 1000 homogeneous point array; for Eigen the same homogeneous product with a
// 4 x 4 matrix, and an isometry applied to 3 x 1000 coordinates.
#include "geometry/Frame.h"
#include "geometry/VectorArray.h"

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>

namespace {

FltMatrix RandomMatrix(int n)
{
    FltMatrix m;
    m.Randn(n, n);
    return m;
}

}

static void BM_Svd_FltMatrix(benchmark::State& state)
{
    const FltMatrix A = RandomMatrix(static_cast<int>(state.range(0)));
    FltMatrix U, S, V;
    for (auto _ : state) {
        FltMatrix::SingularValueDecomposition(A, U, S, V, false);
        benchmark::DoNotOptimize(U.GetElements());
        benchmark::DoNotOptimize(V.GetElements());
    }
}
BENCHMARK(BM_Svd_FltMatrix)->Arg(3)->Arg(4)->Arg(100);

static void BM_Svd_EigenJacobi(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Eigen::MatrixXd A = Eigen::MatrixXd::Random(n, n);
    for (auto _ : state) {
        Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
        benchmark::DoNotOptimize(svd.matrixU().data());
        benchmark::DoNotOptimize(svd.matrixV().data());
    }
}
BENCHMARK(BM_Svd_EigenJacobi)->Arg(3)->Arg(4)->Arg(100);

static void BM_Svd_EigenBdc(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Eigen::MatrixXd A = Eigen::MatrixXd::Random(n, n);
    for (auto _ : state) {
        Eigen::BDCSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
        benchmark::DoNotOptimize(svd.matrixU().data());
        benchmark::DoNotOptimize(svd.matrixV().data());
    }
}
BENCHMARK(BM_Svd_EigenBdc)->Arg(3)->Arg(4)->Arg(100);

static void BM_ApplyFrame_Frame(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Frame f(Frame::FromRollPitchYaw(0.1, 0.2, 0.3));
    f(0, 3) = 1;
    f(1, 3) = 2;
    f(2, 3) = 3;
    const VectorArray P(VectorArray::Random(n, 1.0));
    for (auto _ : state) {
        VectorArray moved(f * P);
        benchmark::DoNotOptimize(moved.GetElements());
    }
}
BENCHMARK(BM_ApplyFrame_Frame)->Arg(1000);

static void BM_ApplyFrame_EigenHomogeneous(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Eigen::Isometry3d t(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(0.2, Eigen::Vector3d::UnitY()));
    t.translation() = Eigen::Vector3d(1, 2, 3);
    const Eigen::Matrix4d T = t.matrix();
    Eigen::Matrix4Xd P = Eigen::Matrix4Xd::Random(4, n);
    P.row(3).setOnes();
    for (auto _ : state) {
        Eigen::Matrix4Xd moved = T * P;
        benchmark::DoNotOptimize(moved.data());
    }
}
BENCHMARK(BM_ApplyFrame_EigenHomogeneous)->Arg(1000);

static void BM_ApplyFrame_EigenIsometry(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Eigen::Isometry3d t(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(0.2, Eigen::Vector3d::UnitY()));
    t.translation() = Eigen::Vector3d(1, 2, 3);
    const Eigen::Matrix3Xd P = Eigen::Matrix3Xd::Random(3, n);
    for (auto _ : state) {
        Eigen::Matrix3Xd moved = (t.linear() * P).colwise() + t.translation();
        benchmark::DoNotOptimize(moved.data());
    }
}
BENCHMARK(BM_ApplyFrame_EigenIsometry)->Arg(1000);
