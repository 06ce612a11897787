// Conversions between a rotation block and quaternions, rotation vectors and three-angle
// sets, the orientation of a frame by convention number, rates and alignments.
#include "geometry/FrameOrientation.h"

#include "geometry/Frame.h"
#include "geometry/OrientationConvention.h"
#include "geometry/PointMath.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns rotation matrices into quaternions, rotation vectors, three-angle sets and back, and picks
// among equivalent values the one closest to a reference. Compositions build a Block from
// elementary turns or quaternion terms and store it through Write, which touches only the rotation
// part of the target. Extractions read matrix elements directly and switch formula where an angle
// or divisor degenerates. The Frame methods at the end dispatch on a convention number or wrap one
// conversion each. No state is shared; the alignments work in place on values already extracted,
// and their steps run in a fixed order: branch, lock, whole turns.
constexpr double kPi = kPointPi;
constexpr double kTwoPi = 2.0 * kPi;

// A 3 x 3 rotation as it is composed, row by row.
struct Block {
    double m[3][3];
};

// The rightmost factor acts first on a column vector, so Product(Product(A, B), C) applies C, then
// B, then A.
Block Product(const Block& a, const Block& b)
{
    Block p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return p;
}

Block Rx(double a)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {{{1.0, 0.0, 0.0}, {0.0, c, -s}, {0.0, s, c}}};
}

Block Ry(double a)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {{{c, 0.0, s}, {0.0, 1.0, 0.0}, {-s, 0.0, c}}};
}

Block Rz(double a)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

// A matrix too small for a rotation block becomes 3 x 3.
void MakeBlock(FltMatrix& R)
{
    if (R.GetNumberOfRows() < 3 || R.GetNumberOfColumns() < 3)
        R.Resize(3, 3);
}

// Leaves everything outside the top-left 3 x 3 alone, so a 4 x 4 frame keeps its position when its
// rotation is replaced.
void Write(FltMatrix& R, const Block& b)
{
    MakeBlock(R);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R(i, j) = b.m[i][j];
}

// An output of another element count becomes an n x 1 array.
void HoldElements(FltMatrix& m, int n)
{
    // Only the count is compared: a 1 x 4 row already has four elements and keeps its shape.
    if (m.GetNumberOfElements() != n)
        m.Resize(n, 1);
}

// The length of (a, b), a cosine that rounding must not carry above 1.
double Length(double a, double b)
{
    return std::min(1.0, std::sqrt(a * a + b * b));
}

// q = (x, y, z, w) normalised as the rotation of a quaternion needs it: a zero q is the
// identity, one whose squared norm is more than 1e-10 from 1 is scaled to unit length.
void NormalisedQuaternion(const FltMatrix& q, double scale(double n), double out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = q[i];
    // The caller supplies the scale factor because the two users compute it as sqrt(1 / n) and 1 /
    // sqrt(n), which can round differently. For q = (0, 0, 0, 2), n is 4, the factor 0.5 and the
    // result (0, 0, 0, 1).
    const double n = out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3];
    if (n == 0.0) {
        out[3] = 1.0;
    } else if (std::fabs(n - 1.0) > 1e-10) {
        const double f = scale(n);
        for (int i = 0; i < 4; ++i)
            out[i] = out[i] * f;
    }
}

// Adding 0.5 before floor rounds to the nearest count of periods, so the result lies within half a
// period of ref; an exact tie goes to the upper value. With x = 0.1, ref = 6.3 and a period of 2
// pi, the quotient 0.987 rounds to 1 and x becomes about 6.383. The period must not be zero.
double Turns(double x, double ref, double period)
{
    return x + period * std::floor((ref - x) / period + 0.5);
}

// Reduces an angle difference to [-pi, pi): 3 pi / 2 gives floor(1.25) = 1 and becomes -pi / 2.
double Wrap(double d)
{
    return d - kTwoPi * std::floor(d / kTwoPi + 0.5);
}

// Rounds the distance to the nearest count of half turns and tests its parity. From x = 0, ref = 3
// is 0.95 half turns away, rounds to 1 and is odd; ref = 6 is 1.91 away, rounds to 2 and is not.
bool OddHalfTurns(double x, double ref)
{
    return std::fmod(std::floor(std::fabs(ref - x) / kPi + 0.5), 2.0) == 1.0;
}

// Within 0.001 of a whole number of half turns, from either side.
bool Locked(double y)
{
    const double r = std::fmod(std::fabs(y), kPi);
    return r < 0.001 || kPi - r < 0.001;
}

// In a lock only a + s c is determined: the free combination a - s c goes to ra - s rc.
void AlignLocked(double lockAngle, double ra, double rc, double* a, double* c)
{
    if (!Locked(lockAngle))
        return;
    // Near a whole number of half turns the cosine is close to +1 or -1; rounding makes s exactly
    // that sign, so that s * s = 1 in the update below.
    const double s = std::round(std::cos(lockAngle));
    // Half the difference goes to each angle: a + s c changes by e - s s e = 0 while a - s c
    // changes by 2 e. With s = 1, a = 0, c = 1, ra = 0.6 and rc = 0.4, the difference is 0.2 -
    // (-1) = 1.2, e is 0.6, and the angles become 0.6 and 0.4 with their sum still 1.
    const double e = Wrap((ra - s * rc) - (*a - s * *c)) / 2.0;
    *a += e;
    *c -= s * e;
}

void WholeTurns(double ra, double rb, double rc, double* a, double* b, double* c)
{
    *a = Turns(*a, ra, kTwoPi);
    *b = Turns(*b, rb, kTwoPi);
    *c = Turns(*c, rc, kTwoPi);
}

}

// --- quaternions and rotation vectors ---

void RotationMatrixToQuaternion(const FltMatrix& R, double (&q)[4])
{
    // k finds the largest diagonal element, the later one on a tie.
    int k = 0;
    double best = R(0, 0);
    for (int i = 1; i < 3; ++i) {
        if (!(R(i, i) < best)) {
            best = R(i, i);
            k = i;
        }
    }
    const double trace = R(1, 1) + R(0, 0) + R(2, 2);
    // For a rotation, R(k, k) exceeds the trace exactly when q[k] squared exceeds w squared. The
    // branch therefore divides by the largest component, which is at least 1/2 in magnitude for a
    // unit quaternion, and never by one near zero.
    if (best > trace) {
        const int h = (k + 1) % 3;
        const int m = (k + 2) % 3;
        // The sum is 4 q[k] squared; fabs keeps a slightly negative rounded value out of the
        // square root.
        double s = std::sqrt(std::fabs(1.0 + R(k, k) - R(h, h) - R(m, m)));
        // R(m, h) - R(h, m) equals 4 w q[k], so giving s its sign makes w come out non-negative. A
        // half turn about x, diag(1, -1, -1), has a zero difference and takes the negative root: s
        // = -2 and q = (-1, 0, 0, 0).
        if (!(R(m, h) - R(h, m) > 0.0))
            s = -s;
        const double A = 0.5 * s;
        q[k] = A;
        q[h] = (R(h, k) + R(k, h)) * 0.25 / A;
        q[m] = (R(m, k) + R(k, m)) * 0.25 / A;
        q[3] = (R(m, h) - R(h, m)) * 0.25 / A;
    } else {
        // Here 1 + trace is 4 w squared and w is the largest component. The identity has trace 3,
        // giving w = 1 and zeros elsewhere.
        const double w = 0.5 * std::sqrt(std::fabs(1.0 + R(0, 0) + R(1, 1) + R(2, 2)));
        q[3] = w;
        q[0] = (R(2, 1) - R(1, 2)) * 0.25 / w;
        q[1] = (R(0, 2) - R(2, 0)) * 0.25 / w;
        q[2] = (R(1, 0) - R(0, 1)) * 0.25 / w;
    }
}

void RotationMatrixToQuaternion(const FltMatrix& R, FltMatrix& q)
{
    double values[4];
    RotationMatrixToQuaternion(R, values);
    HoldElements(q, 4);
    for (int i = 0; i < 4; ++i)
        q[i] = values[i];
}

// q needs at least four elements. They are copied into u before R is resized or written, and the
// formula below gives a rotation only for unit length, which is why normalisation comes first.
void QuaternionToRotationMatrix(FltMatrix& R, const FltMatrix& q)
{
    double u[4];
    NormalisedQuaternion(q, [](double n) { return std::sqrt(1.0 / n); }, u);
    const double x = u[0];
    const double y = u[1];
    const double z = u[2];
    const double w = u[3];
    Write(R, {{{1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y - w * z), 2.0 * (y * w + x * z)},
               {2.0 * (x * y + w * z), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z - x * w)},
               {2.0 * (x * z - y * w), 2.0 * (x * w + y * z), 1.0 - 2.0 * (x * x + y * y)}}});
}

// Goes through the quaternion (sin(a/2) v / a, cos(a/2)). Only the first three elements of v are
// read, so a fourth one has no effect. For v = (0, 0, pi/2), c is about 0.450 and both z and w
// become 0.707.
void ScrewToRotationMatrix(FltMatrix& R, const FltMatrix& v)
{
    const double a = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // sin(a/2) / a tends to 1/2 as a goes to 0; using the limit for tiny angles avoids 0 / 0 for a
    // zero vector.
    const double c = a > 1e-5 ? std::sin(a / 2.0) / a : 0.5;
    FltMatrix q(4, 1);
    q[0] = c * v[0];
    q[1] = c * v[1];
    q[2] = c * v[2];
    q[3] = std::cos(a / 2.0);
    QuaternionToRotationMatrix(R, q);
}

// s is the sine of half the angle. Since the extracted w is not negative, the half angle lies in
// [0, pi/2] and asin alone recovers it.
void RotationMatrixToScrew(const FltMatrix& R, FltMatrix& v)
{
    FltMatrix q(4, 1);
    RotationMatrixToQuaternion(R, q);
    const double s = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    // The quaternion is not normalised, so s can round above 1, outside the domain of asin. For
    // small s the factor 2 asin(s) / s is replaced by the start of its series, 2 + s s / 3, which
    // also covers s = 0.
    const double f = s > 1e-5 ? 2.0 * std::asin(ClampedUnit(s)) / s : 2.0 + s * s / 3.0;
    HoldElements(v, 4);
    v[0] = f * q[0];
    v[1] = f * q[1];
    v[2] = f * q[2];
    v[3] = 0.0;
}

// --- three-angle sets ---

void RollPitchYawToRotationMatrix(FltMatrix& R, double roll, double pitch, double yaw)
{
    Write(R, Product(Product(Rz(yaw), Ry(pitch)), Rx(roll)));
}

void ZyzEulerToRotationMatrix(FltMatrix& R, double a1, double a2, double a3)
{
    Write(R, Product(Product(Rz(a1), Ry(a2)), Rz(a3)));
}

void YzxEulerToRotationMatrix(FltMatrix& R, double a1, double a2, double a3)
{
    Write(R, Product(Product(Ry(a1), Rz(a2)), Rx(a3)));
}

void ZxyEulerToRotationMatrix(FltMatrix& R, double a1, double a2, double a3)
{
    Write(R, Product(Product(Rz(a1), Rx(a2)), Ry(a3)));
}

void AlphaBetaGammaToRotationMatrix(FltMatrix& R, double alpha, double beta, double gamma)
{
    Write(R, Product(Product(Rx(alpha), Ry(beta)), Rz(gamma)));
}

void AbcKrcToRotationMatrix(FltMatrix& R, double A, double B, double C)
{
    RollPitchYawToRotationMatrix(R, C, B, A);
}

// The sign of B is flipped on the way in here and on the way out in RotationMatrixToAbcRcm; the
// two must change together.
void AbcRcmToRotationMatrix(FltMatrix& R, double A, double B, double C)
{
    RollPitchYawToRotationMatrix(R, C, -B, A);
}

void RotationMatrixToRollPitchYaw(const FltMatrix& R, double& roll, double& pitch, double& yaw)
{
    // L is the cosine of the pitch. Being non-negative, it keeps the pitch from atan2 within
    // [-pi/2, pi/2].
    const double L = Length(R(0, 0), R(1, 0));
    if (L > 1e-6) {
        roll = std::atan2(R(2, 1), R(2, 2));
        pitch = std::atan2(-R(2, 0), L);
        yaw = std::atan2(R(1, 0), R(0, 0));
    } else {
        // With the pitch at +-pi/2, only roll - yaw (at +pi/2) or roll + yaw (at -pi/2) can be
        // read, and roll takes all of it. R(2, 0) is then close to -1 or +1, so the division
        // supplies the sign. Roll 0.5 and yaw 0.2 at pitch +pi/2 come back as roll 0.3 and yaw 0.
        roll = std::atan2(-R(0, 1) / R(2, 0), R(1, 1));
        pitch = std::asin(ClampedUnit(-R(2, 0)));
        yaw = 0.0;
    }
}

void RotationMatrixToZyzEuler(const FltMatrix& R, double& a1, double& a2, double& a3)
{
    // The square root is the sine of a2 taken as non-negative, which places a2 in [0, pi].
    a2 = std::atan2(std::sqrt(R(2, 1) * R(2, 1) + R(2, 0) * R(2, 0)), R(2, 2));
    if (std::fabs(a2) < 1e-10) {
        // Both z turns share one axis here, so a3 receives a1 + a3.
        a1 = 0.0;
        a3 = std::atan2(-R(0, 1), R(0, 0));
    } else if (std::fabs(std::fabs(a2) - kPi) < 1e-10) {
        // With z reversed by the half turn, a3 receives a3 - a1.
        a1 = 0.0;
        a3 = std::atan2(R(0, 1), -R(0, 0));
    } else {
        a1 = std::atan2(R(1, 2), R(0, 2));
        a3 = std::atan2(R(2, 1), -R(2, 0));
    }
}

void RotationMatrixToAlphaBetaGamma(const FltMatrix& R, double& alpha, double& beta, double& gamma)
{
    const double L = Length(R(0, 0), R(0, 1));
    if (L > 1e-10) {
        gamma = std::atan2(-R(0, 1), R(0, 0));
        // The first gamma assumes a positive cosine of beta. If it falls outside the range, the
        // solution with a negative cosine is used, and beta then lies beyond +-pi/2. A half turn
        // about z thus comes back as alpha and beta of magnitude pi and gamma 0, not as gamma =
        // pi.
        if (gamma >= -kPi / 2.0 && gamma <= kPi / 2.0) {
            alpha = std::atan2(-R(1, 2), R(2, 2));
            beta = std::atan2(R(0, 2), L);
        } else {
            alpha = std::atan2(R(1, 2), -R(2, 2));
            beta = std::atan2(R(0, 2), -L);
            gamma = std::atan2(R(0, 1), -R(0, 0));
        }
    } else {
        // gamma takes gamma + alpha at beta = +pi/2 and gamma - alpha at -pi/2.
        alpha = 0.0;
        beta = R(0, 2) > 0.0 ? kPi / 2.0 : -kPi / 2.0;
        gamma = std::atan2(R(1, 0), R(1, 1));
    }
}

void RotationMatrixToZxyEuler(const FltMatrix& R, double& a1, double& a2, double& a3)
{
    // L is the cosine of a2. The other branch runs only when both elements are zero; there a3 is
    // set to 0 and a1 carries the sum or difference of the outer angles.
    const double L = Length(R(0, 1), R(1, 1));
    if (L > 0.0) {
        a1 = std::atan2(-R(0, 1), R(1, 1));
        a2 = std::atan2(R(2, 1), L);
        a3 = std::atan2(-R(2, 0), R(2, 2));
    } else {
        a1 = std::atan2(R(1, 0), R(0, 0));
        a2 = std::asin(ClampedUnit(R(2, 1)));
        a3 = 0.0;
    }
}

void RotationMatrixToYzxEuler(const FltMatrix& R, double& a1, double& a2, double& a3)
{
    // Same scheme as the zxy extraction, with L the cosine of a2 read from the first column; at L
    // = 0, a3 becomes 0 and a1 carries the combined turn.
    const double L = Length(R(0, 0), R(2, 0));
    if (L > 0.0) {
        a1 = std::atan2(-R(2, 0), R(0, 0));
        a2 = std::atan2(R(1, 0), L);
        a3 = std::atan2(-R(1, 2), R(1, 1));
    } else {
        a1 = std::atan2(R(0, 2), R(2, 2));
        a2 = std::asin(ClampedUnit(R(1, 0)));
        a3 = 0.0;
    }
}

void RotationMatrixToAbcKrc(const FltMatrix& R, double& A, double& B, double& C)
{
    RotationMatrixToRollPitchYaw(R, C, B, A);
}

void RotationMatrixToAbcRcm(const FltMatrix& R, double& A, double& B, double& C)
{
    RotationMatrixToRollPitchYaw(R, C, B, A);
    B = -B;
}

// --- rates ---

void QuaternionRateToFrameRate(FltMatrix& frame, const FltMatrix& q, const FltMatrix& dq)
{
    double u[4];
    NormalisedQuaternion(q, [](double n) { return 1.0 / std::sqrt(n); }, u);
    const double x1 = u[0];
    const double y1 = u[1];
    const double z1 = u[2];
    const double w1 = u[3];
    const double x2 = dq[0];
    const double y2 = dq[1];
    const double z2 = dq[2];
    const double w2 = dq[3];
    // Each element is the product-rule derivative of the quadratic form of R, such as w w + x x -
    // y y - z z for (0, 0). dq is used as given, even when q was rescaled. For q = (0, 0, 0, 1)
    // and dq = (0, 0, 0.5, 0), D(1, 0) is 1 and D(0, 1) is -1: a unit rate about z.
    Block D;
    D.m[0][0] = 2.0 * (w1 * w2 + x1 * x2 - y1 * y2 - z1 * z2);
    D.m[1][1] = 2.0 * (w1 * w2 - x1 * x2 + y1 * y2 - z1 * z2);
    D.m[2][2] = 2.0 * (w1 * w2 - x1 * x2 - y1 * y2 + z1 * z2);
    D.m[1][0] = 2.0 * (x1 * y2 + y1 * x2 + z1 * w2 + w1 * z2);
    D.m[0][1] = 2.0 * (x1 * y2 + y1 * x2 - z1 * w2 - w1 * z2);
    D.m[2][0] = 2.0 * (z1 * x2 + x1 * z2 - y1 * w2 - w1 * y2);
    D.m[0][2] = 2.0 * (z1 * x2 + x1 * z2 + y1 * w2 + w1 * y2);
    D.m[2][1] = 2.0 * (y1 * z2 + z1 * y2 + x1 * w2 + w1 * x2);
    D.m[1][2] = 2.0 * (y1 * z2 + z1 * y2 - x1 * w2 - w1 * x2);
    Write(frame, D);
    // Write does not reach column 3, and the derivative of the constant 1 at (3, 3) is 0, so the
    // column has to be cleared separately.
    if (frame.GetNumberOfColumns() > 3)
        for (int r = 0; r < frame.GetNumberOfRows(); ++r)
            frame(r, 3) = 0.0;
}

void FrameRateToQuaternionRate(const FltMatrix& D, const FltMatrix& q, FltMatrix& dq)
{
    // Copying q first allows dq to be the same matrix. Unlike the reverse conversion, this one
    // does not normalise q.
    const double u[4] = {q[0], q[1], q[2], q[3]};
    HoldElements(dq, 4);
    // The largest component of a unit q is at least 1/2 in magnitude, which bounds the divisions
    // below.
    int k = 0;
    for (int i = 1; i < 4; ++i)
        if (!(std::fabs(u[i]) < std::fabs(u[k])))
            k = i;
    // For a unit q, q . dq = 0 turns each sum below into q[k] times a rate component, so the
    // divisor is q[k] with its sign: its magnitude gives a wrong rate whenever q[k] < 0.
    const double pivot = u[k];
    if (k == 3) {
        // The trace of D is 8 w dw once q . dq = 0 is used, hence the 0.125. The other components
        // follow from the off-diagonal differences, 4 (x dw + w dx) for the first, so dw must be
        // found before them. The unit rate about z at the identity gives dw = 0 and dq[2] = 0.5.
        const double dw = 0.125 / pivot * (D(1, 1) + D(0, 0) + D(2, 2));
        dq[3] = dw;
        dq[0] = ((D(2, 1) - D(1, 2)) * 0.25 - dw * u[0]) / pivot;
        dq[1] = ((D(0, 2) - D(2, 0)) * 0.25 - dw * u[1]) / pivot;
        dq[2] = ((D(1, 0) - D(0, 1)) * 0.25 - dw * u[2]) / pivot;
    } else {
        const int h = (k + 1) % 3;
        const int j = (k + 2) % 3;
        const double dk = 0.125 / pivot * (D(k, k) - D(h, h) - D(j, j));
        dq[k] = dk;
        dq[h] = ((D(h, k) + D(k, h)) * 0.25 - u[h] * dk) / pivot;
        dq[j] = ((D(j, k) + D(k, j)) * 0.25 - dk * u[j]) / pivot;
        dq[3] = ((D(j, h) - D(h, j)) * 0.25 - dk * u[3]) / pivot;
    }
}

// --- alignments ---

void AlignAngle(double ref, double* x, double period)
{
    *x = Turns(*x, ref, period);
}

// q and -q describe the same rotation, so flipping the sign changes only continuity with q0. A
// zero product leaves q as it is.
void AlignQuaternion(const FltMatrix& q0, FltMatrix* q)
{
    FltMatrix& p = *q;
    if (q0[0] * p[0] + q0[1] * p[1] + q0[2] * p[2] + q0[3] * p[3] < 0.0)
        for (int i = 0; i < 4; ++i)
            p[i] = -p[i];
}

void AlignScrew(const FltMatrix& r, FltMatrix* v)
{
    FltMatrix& p = *v;
    double u[3] = {p[0], p[1], p[2]};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (length > 0.0)
        for (int i = 0; i < 3; ++i)
            u[i] /= length;
    // Projects the gap to r on the axis of v and rounds it to whole turns. For v = (0, 0, 3) and r
    // = (0, 0, -3), the projection is -6, n is -1 and v[2] becomes about -3.283. A zero v has no
    // axis: u stays zero and v is unchanged.
    const double along = (r[0] - p[0]) * u[0] + (r[1] - p[1]) * u[1] + (r[2] - p[2]) * u[2];
    const double n = std::floor(along / kTwoPi + 0.5);
    for (int i = 0; i < 3; ++i)
        p[i] += n * kTwoPi * u[i];
}

void AlignBranchTaitBryan(double ref, double* a, double* b, double* c)
{
    if (OddHalfTurns(*a, ref)) {
        *a += kPi;
        *b = kPi - *b;
        *c += kPi;
    }
}

void AlignBranchEuler(double ref, double* a, double* b, double* c)
{
    if (OddHalfTurns(*a, ref)) {
        *a += kPi;
        *b = -*b;
        *c += kPi;
    }
}

void AlignGimbalLockEuler(double b, double ra, double rc, double* a, double* c)
{
    AlignLocked(b, ra, rc, a, c);
}

// The branch comes first because it changes b, on which the lock test depends, and brings a within
// a quarter turn of ra, apart from whole turns. The lock step may then shift a and c, so whole
// turns are settled last. Adding pi/2 puts the lock of b at whole half turns and gives s = -1 at b
// = pi/2, where a - c is the fixed combination.
void AlignAnglesTaitBryan(double ra, double rb, double rc, double* a, double* b, double* c)
{
    AlignBranchTaitBryan(ra, a, b, c);
    AlignLocked(*b + kPi / 2.0, ra, rc, a, c);
    WholeTurns(ra, rb, rc, a, b, c);
}

// pi/2 - b gives s = +1 at b = pi/2, the opposite of the plain version. This suits sets such as Rx
// Ry Rz, where the sum of the outer angles is fixed there.
void AlignAnglesTaitBryanSwapped(double ra, double rb, double rc, double* a, double* b, double* c)
{
    AlignBranchTaitBryan(ra, a, b, c);
    AlignLocked(kPi / 2.0 - *b, ra, rc, a, c);
    WholeTurns(ra, rb, rc, a, b, c);
}

// The outer angles and their references trade places in the first two steps, so the third angle
// decides the branch.
void AlignAnglesTaitBryanLast(double ra, double rb, double rc, double* a, double* b, double* c)
{
    AlignBranchTaitBryan(rc, c, b, a);
    AlignLocked(*b + kPi / 2.0, rc, ra, c, a);
    WholeTurns(ra, rb, rc, a, b, c);
}

void AlignAnglesTaitBryanLastNegated(double ra, double rb, double rc, double* a, double* b, double* c)
{
    AlignAnglesTaitBryanLast(ra, -rb, rc, a, b, c);
    *b = -*b;
}

// The lock of a proper Euler set is already at whole half turns of b, so b is passed without an
// offset.
void AlignAnglesEuler(double ra, double rb, double rc, double* a, double* b, double* c)
{
    AlignBranchEuler(ra, a, b, c);
    AlignLocked(*b, ra, rc, a, c);
    WholeTurns(ra, rb, rc, a, b, c);
}

// --- the orientation of a frame ---

int Frame::SetOrientation(int convention, const FltMatrix& values)
{
    // Convention 0 is refused along with unknown numbers, and a refusal leaves the frame
    // unchanged.
    if (convention < 1 || convention >= kOrientationConventions)
        return 0;
    // The count check must precede the switch, whose cases index v without further tests.
    if (values.GetNumberOfElements() != OrientationComponentCount(convention))
        return 0;
    const FltMatrix& v = values;
    Frame& R = *this;
    switch (convention) {
    case 1:
        QuaternionToRotationMatrix(R, v);
        break;
    case 2:
        ScrewToRotationMatrix(R, Vector(v[0], v[1], v[2], 1.0));
        break;
    case 3:
        RollPitchYawToRotationMatrix(R, v[0], v[1], v[2]);
        break;
    case 4:
        ZyzEulerToRotationMatrix(R, v[0], v[1], v[2]);
        break;
    case 5:
    case 12:
        ZxyEulerToRotationMatrix(R, v[0], v[1], v[2]);
        break;
    case 6:
        AbcRcmToRotationMatrix(R, v[0], v[1], v[2]);
        break;
    case 7:
        AbcKrcToRotationMatrix(R, v[0], v[1], v[2]);
        break;
    case 8:
        AlphaBetaGammaToRotationMatrix(R, v[0], v[1], v[2]);
        break;
    case 9:
        // Column by column: v[1] goes to R(1, 0). The nine numbers are stored as given, without
        // being made orthonormal.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                R(r, c) = v[3 * c + r];
        break;
    case 10:
        // Row by row: v[1] goes to R(0, 1).
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                R(r, c) = v[3 * r + c];
        break;
    case 11:
        YzxEulerToRotationMatrix(R, v[0], v[1], v[2]);
        break;
    }
    return 1;
}

int Frame::GetOrientation(int convention, FltMatrix& values) const
{
    if (convention < 0 || convention >= kOrientationConventions)
        return 0;
    // Convention 0 empties values and returns 0, whereas an unknown number returns 0 with values
    // untouched.
    if (convention == 0) {
        values.Resize(0, 0);
        return 0;
    }
    const Frame& R = *this;
    if (convention == 1) {
        RotationMatrixToQuaternion(R, values);
        return 1;
    }
    // The angle extractions write through references to v[0] to v[2] and do not resize, so the
    // elements must exist before the switch.
    HoldElements(values, OrientationComponentCount(convention));
    FltMatrix& v = values;
    switch (convention) {
    case 2: {
        // RotationMatrixToScrew makes its output four elements long; a separate vector keeps
        // values at the count set above.
        Vector screw;
        RotationMatrixToScrew(R, screw);
        for (int i = 0; i < 3; ++i)
            v[i] = screw[i];
        break;
    }
    case 3:
        RotationMatrixToRollPitchYaw(R, v[0], v[1], v[2]);
        break;
    case 4:
        RotationMatrixToZyzEuler(R, v[0], v[1], v[2]);
        break;
    case 5:
    case 12:
        RotationMatrixToZxyEuler(R, v[0], v[1], v[2]);
        break;
    case 6:
        RotationMatrixToAbcRcm(R, v[0], v[1], v[2]);
        break;
    case 7:
        RotationMatrixToAbcKrc(R, v[0], v[1], v[2]);
        break;
    case 8:
        RotationMatrixToAlphaBetaGamma(R, v[0], v[1], v[2]);
        break;
    case 9:
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                v[3 * c + r] = R(r, c);
        break;
    case 10:
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                v[3 * r + c] = R(r, c);
        break;
    case 11:
        RotationMatrixToYzxEuler(R, v[0], v[1], v[2]);
        break;
    }
    return 1;
}

namespace {

// set receives a default frame, the identity, so whatever it does not write, such as the position,
// keeps the identity's values.
template <class Set>
ReturnFrame Built(Set set)
{
    Frame f;
    set(f);
    return ReturnFrame(f);
}

}

ReturnFrame Frame::FromQuaternion(const FltMatrix& q)
{
    return Built([&](Frame& f) { QuaternionToRotationMatrix(f, q); });
}

// The result is a rate and not a pose: its column 3 is all zero.
ReturnFrame Frame::FromQuaternionRate(const FltMatrix& q, const FltMatrix& dq)
{
    return Built([&](Frame& f) { QuaternionRateToFrameRate(f, q, dq); });
}

ReturnFrame Frame::FromScrew(const FltMatrix& v)
{
    return Built([&](Frame& f) { ScrewToRotationMatrix(f, v); });
}

ReturnFrame Frame::FromRollPitchYaw(double roll, double pitch, double yaw)
{
    return Built([&](Frame& f) { RollPitchYawToRotationMatrix(f, roll, pitch, yaw); });
}

ReturnFrame Frame::FromZyzEuler(double a1, double a2, double a3)
{
    return Built([&](Frame& f) { ZyzEulerToRotationMatrix(f, a1, a2, a3); });
}

ReturnFrame Frame::FromYzxEuler(double a1, double a2, double a3)
{
    return Built([&](Frame& f) { YzxEulerToRotationMatrix(f, a1, a2, a3); });
}

ReturnFrame Frame::FromZxyEuler(double a1, double a2, double a3)
{
    return Built([&](Frame& f) { ZxyEulerToRotationMatrix(f, a1, a2, a3); });
}

ReturnFrame Frame::FromAlphaBetaGamma(double alpha, double beta, double gamma)
{
    return Built([&](Frame& f) { AlphaBetaGammaToRotationMatrix(f, alpha, beta, gamma); });
}

ReturnFrame Frame::FromAbcRcm(double A, double B, double C)
{
    return Built([&](Frame& f) { AbcRcmToRotationMatrix(f, A, B, C); });
}

ReturnFrame Frame::FromAbcKrc(double A, double B, double C)
{
    return Built([&](Frame& f) { AbcKrcToRotationMatrix(f, A, B, C); });
}

ReturnFltArray Frame::GetQuaternion() const
{
    FltMatrix q(4, 1);
    RotationMatrixToQuaternion(*this, q);
    return ReturnFltArray(q);
}

Vector Frame::GetScrew() const
{
    Vector v(0.0, 0.0, 0.0, 0.0);
    RotationMatrixToScrew(*this, v);
    return v;
}

// The frame itself is read as the rate dR/dt here, and q must be the unit quaternion at which that
// rate holds.
ReturnFltArray Frame::GetQuaternionRate(const FltMatrix& q) const
{
    FltMatrix dq(4, 1);
    FrameRateToQuaternionRate(*this, q, dq);
    return ReturnFltArray(dq);
}
