// FltMatrix against Eigen's dynamic MatrixXd on the shapes the system works with: small
// rotations and frames (3 x 3, 4 x 4), frames applied to point arrays (4 x 4 times 4 x 1000)
// and squares from 20 x 20 to 200 x 200. Each FltMatrix case has an Eigen twin of the same name.
//
// Returned: the result is a new matrix (one allocation on both sides).
// Into: the result goes into an existing matrix of the right size. FltMatrix::Mult always
// builds its product in a new array (the receiver may be an operand); Eigen's noalias
// product and element-wise assignment reuse the target.
#include "geometry/FltMatrix.h"

#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cmath>

namespace {

template <class Matrix>
Matrix Random(int rows, int cols);

template <>
FltMatrix Random<FltMatrix>(int rows, int cols)
{
    FltMatrix m;
    m.Randn(rows, cols);
    return m;
}

template <>
Eigen::MatrixXd Random<Eigen::MatrixXd>(int rows, int cols)
{
    return Eigen::MatrixXd::Random(rows, cols);
}

const double* Data(const FltMatrix& m) { return m.GetElements(); }
const double* Data(const Eigen::MatrixXd& m) { return m.data(); }

// op(A, B, C) on random A and B, with C sized for the result. The arguments (m, k, n) give a
// product's shapes, A m x k and B k x n; with n = 0 all three are m x k.
//
// check(A, B, C) runs once after the timing on the last result; false skips the case as failed.
template <class Matrix, class Op, class Check>
void Run(benchmark::State& state, Op op, Check check)
{
    const int m = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    const int n = state.range(2) > 0 ? static_cast<int>(state.range(2)) : k;
    const bool isProduct = state.range(2) > 0;
    const Matrix A = Random<Matrix>(m, k);
    const Matrix B = isProduct ? Random<Matrix>(k, n) : Random<Matrix>(m, k);
    Matrix C(m, n);
    for (auto _ : state) {
        op(A, B, C);
        benchmark::DoNotOptimize(Data(C));
        benchmark::ClobberMemory();
    }
    if (!check(A, B, C))
        state.SkipWithError("wrong result");
}

template <class Matrix, class Op>
void Run(benchmark::State& state, Op op)
{
    Run<Matrix>(state, op, [](const Matrix&, const Matrix&, const Matrix&) { return true; });
}

// Whether C is A B, element by element against the plain sum of the terms.
bool IsProduct(const FltMatrix& A, const FltMatrix& B, const FltMatrix& C)
{
    if (C.GetNumberOfRows() != A.GetNumberOfRows() || C.GetNumberOfColumns() != B.GetNumberOfColumns())
        return false;
    for (int r = 0; r < C.GetNumberOfRows(); ++r) {
        for (int c = 0; c < C.GetNumberOfColumns(); ++c) {
            double sum = 0.0;
            double size = 0.0;
            for (int k = 0; k < A.GetNumberOfColumns(); ++k) {
                sum += A(r, k) * B(k, c);
                size += std::fabs(A(r, k) * B(k, c));
            }
            if (std::fabs(C(r, c) - sum) > 1e-12 * (1.0 + size))
                return false;
        }
    }
    return true;
}

void ProductShapes(benchmark::internal::Benchmark* b)
{
    b->Args({3, 3, 3})->Args({4, 4, 4})->Args({4, 4, 1000});
    for (int size : {20, 50, 100, 200})
        b->Args({size, size, size});
}

void Shapes(benchmark::internal::Benchmark* b)
{
    b->Args({3, 3, 0})->Args({4, 4, 0})->Args({4, 1000, 0})->Args({100, 100, 0});
}

using Flt = FltMatrix;
using Eig = Eigen::MatrixXd;

}

static void BM_Multiply_Returned_FltMatrix(benchmark::State& state)
{
    Run<Flt>(
        state, [](const Flt& A, const Flt& B, Flt& C) { C = A * B; benchmark::DoNotOptimize(C.GetElements()); },
        IsProduct);
}
BENCHMARK(BM_Multiply_Returned_FltMatrix)->Apply(ProductShapes);

static void BM_Multiply_Returned_Eigen(benchmark::State& state)
{
    Run<Eig>(state, [](const Eig& A, const Eig& B, Eig&) { Eig C = A * B; benchmark::DoNotOptimize(C.data()); });
}
BENCHMARK(BM_Multiply_Returned_Eigen)->Apply(ProductShapes);

static void BM_Multiply_Into_FltMatrix(benchmark::State& state)
{
    Run<Flt>(state, [](const Flt& A, const Flt& B, Flt& C) { C.Mult(A, B); }, IsProduct);
}
BENCHMARK(BM_Multiply_Into_FltMatrix)->Apply(ProductShapes);

static void BM_Multiply_Into_Eigen(benchmark::State& state)
{
    Run<Eig>(state, [](const Eig& A, const Eig& B, Eig& C) { C.noalias() = A * B; });
}
BENCHMARK(BM_Multiply_Into_Eigen)->Apply(ProductShapes);

static void BM_Transpose_Returned_FltMatrix(benchmark::State& state)
{
    Run<Flt>(state, [](const Flt& A, const Flt&, Flt&) { Flt T(Transpose(A)); benchmark::DoNotOptimize(T.GetElements()); });
}
BENCHMARK(BM_Transpose_Returned_FltMatrix)->Apply(Shapes);

static void BM_Transpose_Returned_Eigen(benchmark::State& state)
{
    Run<Eig>(state, [](const Eig& A, const Eig&, Eig&) { Eig T = A.transpose(); benchmark::DoNotOptimize(T.data()); });
}
BENCHMARK(BM_Transpose_Returned_Eigen)->Apply(Shapes);

static void BM_ElemMult_Returned_FltMatrix(benchmark::State& state)
{
    Run<Flt>(state, [](const Flt& A, const Flt& B, Flt&) { Flt C(ElemMult(A, B)); benchmark::DoNotOptimize(C.GetElements()); });
}
BENCHMARK(BM_ElemMult_Returned_FltMatrix)->Apply(Shapes);

static void BM_ElemMult_Returned_Eigen(benchmark::State& state)
{
    Run<Eig>(state, [](const Eig& A, const Eig& B, Eig&) { Eig C = A.cwiseProduct(B); benchmark::DoNotOptimize(C.data()); });
}
BENCHMARK(BM_ElemMult_Returned_Eigen)->Apply(Shapes);

static void BM_ElemMult_Into_FltMatrix(benchmark::State& state)
{
    Run<Flt>(state, [](const Flt& A, const Flt& B, Flt& C) { C.ElemMult(A, B); });
}
BENCHMARK(BM_ElemMult_Into_FltMatrix)->Apply(Shapes);

static void BM_ElemMult_Into_Eigen(benchmark::State& state)
{
    Run<Eig>(state, [](const Eig& A, const Eig& B, Eig& C) { C = A.cwiseProduct(B); });
}
BENCHMARK(BM_ElemMult_Into_Eigen)->Apply(Shapes);

static void BM_AddScaled_Into_FltMatrix(benchmark::State& state)
{
    Run<Flt>(state, [](const Flt& A, const Flt& B, Flt& C) { C.Add(A, B); C *= 0.5; });
}
BENCHMARK(BM_AddScaled_Into_FltMatrix)->Apply(Shapes);

static void BM_AddScaled_Into_Eigen(benchmark::State& state)
{
    Run<Eig>(state, [](const Eig& A, const Eig& B, Eig& C) { C = A + B; C *= 0.5; });
}
BENCHMARK(BM_AddScaled_Into_Eigen)->Apply(Shapes);
