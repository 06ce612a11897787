/*
 * Computes rigid transforms from corresponding columns by way of their cross-covariance. The
 * spatial fits all end in Fit, which leaves the rotation to Frame::FromBestFit, and the two planar
 * ones end in PlanarFit. What differs between the callers is what they centre, which directions
 * they gather, and whether they set the translation themselves after a pure rotation fit.
 * AlignFrameNetwork repeats BestFitFrame over a whole set of frames. Failure travels up as a
 * return value of 0.
 */
#include "geometry/BestFit.h"

#include "geometry/PointCovariance.h"
#include "geometry/PointMath.h"
#include "geometry/ProperRotation.h"
#include "geometry/Vector.h"

namespace {

constexpr int kW = 3;
constexpr int kNetworkPasses = 20;

// The fit of P about cP onto Q about cQ; false, with F and S untouched, when refused.
bool Fit(const VectorArray& P, const VectorArray& cP, const VectorArray& Q, const VectorArray& cQ, Frame& F,
         FltMatrix* S, double tol, int& rank)
{
    // Q stands before P here and in FromBestFit, so that the covariance and the centres agree on
    // which side is the target. The singular values go to a local matrix first and reach the
    // caller's S only after success.
    FltMatrix H;
    PointCrossCovariance(Q, cQ, P, cP, H);
    FltMatrix s;
    if (!Frame::FromBestFit(cQ, cP, H, F, s, &rank, tol))
        return false;
    if (S)
        S->Swap(s);
    return true;
}

bool FitRotation(const VectorArray& P, const VectorArray& Q, Frame& F, FltMatrix* S, double tol, int& rank)
{
    const Vector origin(0.0, 0.0, 0.0, 1.0);
    return Fit(P, origin, Q, origin, F, S, tol, rank);
}

// Column 3 of F (its translation 0 after a rotation fit) becomes cQ - R cP, and w 1.
void SetTranslation(Frame& F, const VectorArray& cQ, const VectorArray& cP)
{
    // The translation must carry cP onto cQ after the rotation. With a quarter turn about z, cP =
    // (1, 0, 0) turns into (0, 1, 0), so cQ = (5, 5, 0) gives the translation (5, 4, 0).
    for (int i = 0; i < 3; ++i)
        F(i, 3) = cQ[i] - (F(i, 0) * cP[0] + F(i, 1) * cP[1] + F(i, 2) * cP[2]);
    F(kW, 3) = 1.0;
}

// The rotation of the 2 x 2 planar cross-covariance C into F; its rank, or 0 with F
// untouched when no rotation comes out.
int PlanarFit(const FltMatrix& C, Frame& F, double tol)
{
    FltMatrix U;
    FltMatrix S;
    FltMatrix V;
    const int converged = FltMatrix::SingularValueDecomposition(C, U, S, V, true);
    if (tol == 0.0)
        tol = S.DiagonalTolerance();
    // Only values strictly above the cut-off count: singular values 5 and 0 give rank 1.
    const int rank = (S(0, 0) > tol ? 1 : 0) + (S(1, 1) > tol ? 1 : 0);
    FltMatrix R;
    // Below full rank the determinant is close to zero and its sign tells nothing, so the rank
    // alone sets the flag. F is not touched before this test, which is what lets a failure leave
    // it as it was.
    if (!ProperRotation(U, V, rank < 2 || C.Det2() < 0.0, R) || !converged)
        return 0;
    if (F.GetNumberOfRows() < 4 || F.GetNumberOfColumns() < 4)
        F.FltMatrix::Resize(4, 4);
    // Only the upper-left 4 x 4 is reset, so a larger F keeps its other entries.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            F(r, c) = r == c ? 1.0 : 0.0;
    F.SetSubMatrix(0, 0, R);
    return rank;
}

// a followed by the points of b.
ReturnVectorArray Joined(const VectorArray& a, const VectorArray& b)
{
    const int na = a.GetNumberOfPoints();
    const int nb = b.GetNumberOfPoints();
    VectorArray result(na + nb, 1.0);
    result.SetPoints(0, a);
    result.SetPoints(na, b);
    return ReturnVectorArray(result);
}

}

int BestFitRotation(const VectorArray& P, const VectorArray& Q, Frame& F, FltMatrix* S, double tol)
{
    int rank = 0;
    if (FitRotation(P, Q, F, S, tol, rank))
        return rank;
    // Emptying S keeps values of an earlier fit from passing for this one's. BestFitFrame does not
    // do this and leaves S as it was.
    if (S)
        S->Resize(0, 0);
    return 0;
}

int BestFitFrame(const VectorArray& P, const VectorArray& Q, Frame& F, FltMatrix* S, double tol)
{
    int rank = 0;
    const Vector cP = VectorArray::Mean(P);
    const Vector cQ = VectorArray::Mean(Q);
    // The added 3 keeps a successful fit of rank 0 apart from a failure's 0.
    return Fit(P, cP, Q, cQ, F, S, tol, rank) ? rank + 3 : 0;
}

int BestFitFrameWeighted(const VectorArray& P, const VectorArray& Q, Frame& F, FltMatrix* S, double tol)
{
    // The points are the columns of weight 1 in P, in both arrays.
    const int n = P.GetNumberOfPoints();
    Vector cP(0.0, 0.0, 0.0, 1.0);
    Vector cQ(0.0, 0.0, 0.0, 1.0);
    int points = 0;
    for (int i = 0; i < n; ++i) {
        // The comparison is exact, so a weight of 0.999 makes the column a direction. The weight
        // in P decides for Q as well.
        if (P(kW, i) != 1.0)
            continue;
        for (int r = 0; r < 3; ++r) {
            cP[r] += P(r, i);
            cQ[r] += Q(r, i);
        }
        ++points;
    }
    VectorArray P1(P);
    VectorArray Q1(Q);
    if (points > 0) {
        cP /= points;
        cQ /= points;
        // Points become offsets from their mean, so that they can share one rotation fit about the
        // origin with the directions. Points at x = 2 and x = 4 have the mean 3 and enter as -1
        // and 1. The weights are read from P, not from the copy, whose weights this loop sets to
        // 0.
        for (int i = 0; i < n; ++i) {
            if (P(kW, i) != 1.0)
                continue;
            for (int r = 0; r < 3; ++r) {
                P1(r, i) -= cP[r];
                Q1(r, i) -= cQ[r];
            }
            P1(kW, i) = 0.0;
            Q1(kW, i) = 0.0;
        }
    }
    int rank = 0;
    if (!FitRotation(P1, Q1, F, S, tol, rank))
        return 0;
    // Without points both means are still zero, so the translation comes out as zero.
    SetTranslation(F, cQ, cP);
    return points > 0 ? rank + 3 : rank;
}

ReturnFltArray BestFitResiduals(const VectorArray& P, const VectorArray& Q, const Frame& F)
{
    const int n = P.GetNumberOfPoints();
    FltMatrix result(n, 1);
    // The translation is scaled by the column's weight, so a direction of weight 0 is compared by
    // rotation alone.
    for (int i = 0; i < n; ++i) {
        const double* p = &P(0, i);
        const double* q = &Q(0, i);
        double d[3];
        for (int r = 0; r < 3; ++r)
            d[r] = F(r, 0) * p[0] + F(r, 1) * p[1] + F(r, 2) * p[2] + F(r, 3) * p[kW] - q[r];
        result[i] = PointLength(d);
    }
    return ReturnFltArray(result);
}

namespace {

double Distance(const double* a, const double* b)
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return PointLength(d);
}

}

void NearestPointIndices(const VectorArray& A, const VectorArray& B, FltArray& out)
{
    const int na = A.GetNumberOfPoints();
    // The search below starts from point 0 of A, which must therefore exist.
    if (na == 0) {
        out.Resize(0);
        return;
    }
    const int nb = B.GetNumberOfPoints();
    out.Resize(nb);
    for (int i = 0; i < nb; ++i) {
        const double* b = &B(0, i);
        int best = 0;
        double bestDistance = Distance(b, &A(0, 0));
        for (int j = 1; j < na; ++j) {
            const double d = Distance(b, &A(0, j));
            // The strict comparison keeps the lower index when two points are equally near.
            if (d < bestDistance) {
                bestDistance = d;
                best = j;
            }
        }
        out[i] = best;
    }
}

bool MatchPointsInOrder(const VectorArray& A, const VectorArray& B, FltArray& out, double tol)
{
    const int nb = B.GetNumberOfPoints();
    FltArray matched(nb);
    int p = 0;
    // Each point of A is looked at once and serves at most one point of B. With B at x = 1, 2, A
    // at x = 0, 1, 5, 2 and tol 0.5, out is 1, 3. With B in the order 2, 1 only the 2 is matched,
    // at index 3, and the result is false.
    for (int i = 0; i < A.GetNumberOfPoints() && p < nb; ++i)
        if (Distance(&B(0, p), &A(0, i)) < tol)
            matched[p++] = i;
    if (p == nb) {
        out.Swap(matched);
        return true;
    }
    out = matched.GetSubArray(0, p - 1);
    return false;
}

int BestFitAxisSets(const TAxisSet& S1, const TAxisSet& S2, Frame& F, double tol)
{
    Vector c1;
    Vector c2;
    const int found = S1.CommonPoint(c1);
    S2.CommonPoint(c2);
    // Each axis as its direction and the direction from the common point to its point.
    auto directions = [](const TAxisSet& set, const Vector& c) {
        const int n = set.GetNumberOfMatrices();
        // Axis i fills columns 2i and 2i + 1. Their weight is 0, since both are directions and the
        // common point has been subtracted.
        VectorArray X(2 * n, 0.0);
        for (int i = 0; i < n; ++i) {
            const TAxis& axis = set.GetAxis(i);
            for (int r = 0; r < 3; ++r) {
                X(r, 2 * i) = axis(r, 0);
                X(r, 2 * i + 1) = axis(r, 1) - c[r];
            }
            PointNormalize(&X(0, 2 * i + 1));
        }
        return X;
    };
    int rank = 0;
    if (!FitRotation(directions(S1, c1), directions(S2, c2), F, nullptr, tol, rank))
        return 0;
    SetTranslation(F, c2, c1);
    return found + rank;
}

int BestFitFrameSets(const FrameSet& S1, const FrameSet& S2, Frame& F, double tol)
{
    // The axes of every frame as directions, and the origins as points.
    auto axes = [](const FrameSet& set, VectorArray& A, VectorArray& O) {
        const int n = set.GetNumberOfMatrices();
        A = VectorArray(3 * n, 0.0);
        O = VectorArray(n, 1.0);
        for (int i = 0; i < n; ++i) {
            const Frame& f = set[i];
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r)
                    A(r, 3 * i + c) = f(r, c);
            for (int r = 0; r < 4; ++r)
                O(r, i) = f(r, 3);
        }
    };
    VectorArray A1;
    VectorArray O1;
    VectorArray A2;
    VectorArray O2;
    axes(S1, A1, O1);
    axes(S2, A2, O2);
    int rank = 0;
    if (!FitRotation(A1, A2, F, nullptr, tol, rank))
        return 0;
    // This has to follow the rotation fit and precede the writing of column 3: F still has no
    // translation here, so the mean is that of the origins' differences after rotation alone.
    const Vector m = VectorArray::Mean(O2 - F * O1);
    for (int r = 0; r < 3; ++r)
        F(r, 3) = m[r];
    F(kW, 3) = 1.0;
    return rank + 3;
}

int BestFitPlanarRotation(const VectorArray& P, const VectorArray& Q, Frame& F, double tol)
{
    FltMatrix C;
    // The sums below accumulate, so C has to start at zero.
    C.Zeros(2, 2);
    for (int k = 0; k < P.GetNumberOfPoints(); ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                C(i, j) += Q(i, k) * P(j, k);
    return PlanarFit(C, F, tol);
}

int RelativePlanarRotation(const FltMatrix& A, const FltMatrix& B, Frame& F, double tol)
{
    // C is the transpose of A's block times B's. With A turned by 30 degrees and B by 90, it is
    // the turn by 60 that leads from A to B.
    FltMatrix C(2, 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            C(i, j) = A(0, i) * B(0, j) + A(1, i) * B(1, j);
    return PlanarFit(C, F, tol);
}

int AlignFrameNetwork(VectorArraySet& M, VectorArraySet& N, int n, FrameSet& T)
{
    // Pairs are stored row by row: with n = 3, pair (0, 2) is entry 2 and pair (2, 0) is entry 6.
    auto at = [n](int a, int b) { return a * n + b; };

    // Each pair's correspondences, from both directions, in the entry a < b.
    for (int a = 0; a + 1 < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            // In the reversed entry (b, a) the roles are swapped, so its N holds points of frame a
            // and joins M here. Both reversed arrays must be read before they are cleared.
            M[at(a, b)] = Joined(M[at(a, b)], N[at(b, a)]);
            N[at(a, b)] = Joined(N[at(a, b)], M[at(b, a)]);
            M[at(b, a)] = VectorArray();
            N[at(b, a)] = VectorArray();
        }
    }

    FrameSet W(n);
    for (int pass = 0; pass < kNetworkPasses; ++pass) {
        // Every fit of a pass sees the points as the pass found them.
        for (int J = 0; J < n; ++J) {
            // P gathers frame J's own side of every pair and Q the partners' side. Since only
            // entries with the lower index first are filled, frame J's side is M towards higher
            // frames and N towards lower ones.
            VectorArray P;
            VectorArray Q;
            for (int k = 0; k < n; ++k) {
                if (k > J) {
                    P = Joined(P, M[at(J, k)]);
                    Q = Joined(Q, N[at(J, k)]);
                } else if (k < J) {
                    P = Joined(P, N[at(k, J)]);
                    Q = Joined(Q, M[at(k, J)]);
                }
            }
            // A fit that fails moves nothing in this pass.
            W[J] = Frame();
            // A failed fit leaves W[J] alone, so without the reset above the previous pass's move
            // would be applied a second time.
            BestFitFrame(P, Q, W[J]);
        }
        // Starting at 1 keeps frame 0 fixed as the reference. Moving the points along with T makes
        // the next pass fit only what misalignment remains, and the moves accumulate in T by
        // multiplication from the left.
        for (int j = 1; j < n; ++j) {
            T[j] = W[j] * T[j];
            for (int l = 0; l < n; ++l) {
                if (l >= j)
                    M[at(j, l)] = W[j] * M[at(j, l)];
                else
                    N[at(l, j)] = W[j] * N[at(l, j)];
            }
        }
    }
    return 1;
}
