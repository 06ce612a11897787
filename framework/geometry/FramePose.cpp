// Random frames and the planar and cylindrical poses of a frame.
#include "geometry/Frame.h"

#include "geometry/FrameOrientation.h"
#include "geometry/PointMath.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = kPointPi;

double Uniform()
{
    return static_cast<double>(std::rand()) / RAND_MAX;
}

// The turn by g about z.
Frame TurnAboutZ(double g)
{
    Frame f;
    ScrewToRotationMatrix(f, Vector(0.0, 0.0, g, 0.0));
    return f;
}

}

// --- random frames ---

void Frame::SetRandomRotation()
{
    const double u1 = Uniform();
    const double u2 = Uniform();
    const double u3 = Uniform();
    const double phi = 2.0 * kPi * u2;
    const double theta = kPi * u3;
    const double e = std::sqrt(1.0 - u1 * u1);
    FltMatrix q(4, 1);
    q[0] = std::cos(theta);
    q[1] = std::cos(phi) * std::sin(theta) * e;
    q[2] = std::sin(phi) * std::sin(theta) * e;
    q[3] = std::sqrt(std::fabs(1.0 - q[0] * q[0] + q[1] * q[1] + q[2] * q[2]));
    // The conversion normalises q, so the block is a rotation whatever the numbers drawn.
    QuaternionToRotationMatrix(*this, q);
}

void Frame::SetRandom(double scale)
{
    SetRandomRotation();
    Frame& f = *this;
    for (int r = 0; r < 3; ++r)
        f(r, 3) = scale * RandomNormal();
}

ReturnFrame Frame::RandomRotation()
{
    Frame f;
    f.SetRandomRotation();
    return ReturnFrame(f);
}

ReturnFrame Frame::Random(double scale)
{
    Frame f;
    f.SetRandom(scale);
    return ReturnFrame(f);
}

// --- planar pose ---

void Frame::SetPlanarPose(double x, double z, double heading)
{
    const double g = heading / -180.0 * kPi;
    Frame& f = *this;
    ScrewToRotationMatrix(f, Vector(0.0, 0.0, g, 0.0));
    const double p[3] = {-x, 0.0, z};
    for (int r = 0; r < 3; ++r)
        f(r, 3) = f(r, 0) * p[0] + f(r, 1) * p[1] + f(r, 2) * p[2];
}

bool Frame::GetPlanarPose(double& x, double& z, double& heading, double tolD, double tolR) const
{
    const Frame& f = *this;
    const double t0 = f(0, 3);
    const double t1 = f(1, 3);
    const double h = std::fabs(t0) + std::fabs(t1) > 0.0 ? std::atan2(t1, t0) : 0.0;
    Vector v;
    RotationMatrixToScrew(f, v);
    // Far enough from the centre, the direction of the origin gives the heading, moved by
    // half turns to the value nearest to the rotation's.
    const double g = std::sqrt(t0 * t0 + t1 * t1) < 10.0 ? v[2] : h + kPi * std::floor((v[2] - h) / kPi + 0.5);
    const Frame F(InverseTimes(TurnAboutZ(g), f));
    x = -F(0, 3);
    if (std::fabs(g - v[2]) > kPi / 2.0)
        x = -x;
    z = F(2, 3);
    heading = -180.0 * g / kPi;

    const double dv[3] = {v[0], v[1], v[2] - g};
    const bool rotationFits = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]) < tolR;
    // The origin of the pose that the outputs describe against this frame's.
    Frame model(f);
    model.SetPlanarPose(x, z, heading);
    double d2 = 0.0;
    for (int r = 0; r < 3; ++r)
        d2 += (model(r, 3) - f(r, 3)) * (model(r, 3) - f(r, 3));
    return rotationFits && std::sqrt(d2) < tolD;
}

// --- cylindrical pose ---

void Frame::SetCylindricalPose(double azimuth, double height, double camber, double radius, double spin)
{
    Frame& f = *this;
    ZxyEulerToRotationMatrix(f, azimuth, camber, spin);
    f(0, 3) = radius * std::cos(azimuth);
    f(1, 3) = radius * std::sin(azimuth);
    f(2, 3) = height;
}

ReturnFrame Frame::FromCylindricalPose(double azimuth, double height, double camber, double radius, double spin)
{
    Frame f;
    f.SetCylindricalPose(azimuth, height, camber, radius, spin);
    return ReturnFrame(f);
}

int Frame::GetCylindricalPose(double& azimuth, double& height, double& camber, double& radius, double& spin, double tolR,
                              double tolA) const
{
    const Frame& f = *this;
    const double a0 = f(0, 2);
    const double a1 = f(1, 2);
    const double a2 = f(2, 2);
    const double t0 = f(0, 3);
    const double t1 = f(1, 3);
    const double t2 = f(2, 3);
    if (std::fabs(a2) > std::cos(tolA)) {
        // Nearly vertical: where the z axis meets the plane z = 0.
        height = 0.0;
        const double lambda = -t2 / a2;
        const double px = t0 + lambda * a0;
        const double py = t1 + lambda * a1;
        radius = std::sqrt(px * px + py * py);
        azimuth = radius > tolR ? std::atan2(py, px) : 0.0;
        const double c = std::cos(azimuth);
        const double s = std::sin(azimuth);
        camber = std::atan2(s * a0 - c * a1, a2);
        spin = std::asin(ClampedUnit(c * a0 + s * a1));
    } else {
        // Closer to horizontal: where it meets the vertical plane through the centre.
        spin = 0.0;
        camber = std::atan2(std::sqrt(a0 * a0 + a1 * a1), a2);
        azimuth = std::atan2(a0, -a1);
        const double c = std::cos(azimuth);
        const double s = std::sin(azimuth);
        const double k = (c * t1 - s * t0) / (s * a0 - c * a1);
        height = t2 + k * a2;
        radius = std::fabs(c) > std::fabs(s) ? (t0 + k * a0) / c : (t1 + k * a1) / s;
    }
    return 1;
}
