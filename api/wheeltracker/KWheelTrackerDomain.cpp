#include "api/wheeltracker/KWheelTrackerDomain.h"

#include "api/wheeltracker/KMatrixBody.h"
#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "geometry/Frame.h"
#include "geometry/Vector.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {KWheelTrackerDomain::kErrorReadObject,
     "KWheelTrackerDomain::ReadObject() Error  \n\t (KWHEELTRACKERDOMAIN_READOBJECT)", 0},
    {KWheelTrackerDomain::kErrorUnitTest, "KWheelTrackerDomain::UnitTest() Error  \n\t (KWHEELTRACKERDOMAIN_UNITTEST)",
     1},
};

const char kTransformKey[] = "Tcmm2wt";

// The side faces: rows 2 to 5 of the planes, each the unit normal of (Pa - Pb) x (Pc - Pd)
// and the offset that puts corner Pq on the plane. Corners counted from 1 as P1 to P8.
struct SideFace {
    int a, b, c, d, q;
};

const SideFace kSideFaces[] = {
    {6, 2, 3, 2, 2},
    {8, 4, 1, 4, 4},
    {7, 3, 4, 3, 4},
    {1, 2, 6, 2, 2},
};

// The corners of the box, P1 to P8 in columns 0 to 7.
VectorArray BoxCorners(const FltMatrix& box)
{
    VectorArray corners(8, 1.0);
    for (int k = 0; k < 8; ++k) {
        const int r = k / 4;
        const int onFace = k % 4;
        corners(0, k) = box(r, 0);
        corners(1, k) = (onFace == 1 || onFace == 2) ? box(r, 2) : box(r, 1);
        corners(2, k) = onFace >= 2 ? box(r, 4) : box(r, 3);
    }
    return corners;
}

}

std::size_t KWheelTrackerDomain::GetBodyLength() const
{
    return static_cast<std::size_t>(planes_.GetNumberOfElements()) * 8 + 4;
}

int KWheelTrackerDomain::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(static_cast<uint16_t>(planes_.GetNumberOfRows()));
    writer.WriteU16(static_cast<uint16_t>(planes_.GetNumberOfColumns()));
    WriteRowOrder(writer, planes_);
    return writer.Result();
}

int KWheelTrackerDomain::Decode(KMessageReader& reader)
{
    uint16_t rows = 0;
    uint16_t columns = 0;
    reader.ReadU16(rows);
    reader.ReadU16(columns);
    if (!reader.Require(static_cast<std::size_t>(rows) * columns, 8))
        return reader.Result();
    FltMatrix planes(rows, columns);
    ReadRowOrder(reader, planes);
    planes_.Swap(planes);
    return reader.Result();
}

int KWheelTrackerDomain::ReadObject(KArchive* archive)
{
    FltMatrix box(2, 5);
    if (archive->ReadObject(name_, &box) != 0)
        return K_CASCADE_ERROR(kErrorReadObject);
    Frame T;
    if (archive->ReadObject(kTransformKey, &T) != 0)
        return K_CASCADE_ERROR(kErrorReadObject);
    return ComputeMapping(box, T);
}

FltMatrix KWheelTrackerDomain::GetPlanes() const
{
    return planes_;
}

int KWheelTrackerDomain::ComputeMapping(const FltMatrix& box, const Frame& T)
{
    if (box.GetNumberOfRows() != 2 || box.GetNumberOfColumns() != 5 || T.GetNumberOfRows() != 4
        || T.GetNumberOfColumns() != 4)
        return K_ROOT_ERROR(kErrorReadObject);
    const double x0 = box(0, 0);
    const double x1 = box(1, 0);
    if (x0 == x1)
        return K_ROOT_ERROR(kErrorReadObject);

    const VectorArray P = BoxCorners(box);

    // Only the sign of the width orients the x-planes. Scaling their normals by anything else
    // (the width over its whole part, say) would move both planes of a zone whose width is
    // not whole, and leave a zone narrower than 1 without a scale at all.
    const double s = x1 > x0 ? 1.0 : -1.0;
    FltMatrix planes(6, 4);
    planes.SetZero();
    planes(0, 0) = s;
    planes(0, 3) = -x0;
    planes(1, 0) = -s;
    planes(1, 3) = x1;

    int row = 2;
    for (const SideFace& f : kSideFaces) {
        Vector n = Vector::Cross(Vector(P, f.a - 1) - Vector(P, f.b - 1), Vector(P, f.c - 1) - Vector(P, f.d - 1));
        n.Normalize();
        for (int c = 0; c < 3; ++c)
            planes(row, c) = n(c, 0);
        planes(row, 3) = -Vector::Dot(n, Vector(P, f.q - 1));
        ++row;
    }

    // A plane row applied to a point of the box's system equals the moved row applied to the
    // moved point: row x T^-1 x (T p).
    const Frame inverse = T.Inverse();
    planes_ = planes * static_cast<const FltMatrix&>(inverse);
    corners_ = T * P;
    return 0;
}
