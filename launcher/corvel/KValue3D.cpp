/*
 * Keeps a point or direction as a four-element vector with a quality, and converts it to and from
 * statements. ReadFrom brings each accepted matrix to weight 1 or 0 before storing it, while
 * WriteOn puts out all four elements, so a direction is still one when read back.
 */
#include "launcher/corvel/KValue3D.h"

#include "error/KErrorReport.h"
#include "launcher/corvel/KValueErrors.h"
#include "launcher/corvel/KValueText.h"

#include <cmath>

using namespace KValueError;

KValue3D::KValue3D()
    : KValue3D(Vector(NoValue(), NoValue(), NoValue(), 1.0), NoQuality())
{
}

KValue3D::KValue3D(const Vector& point, double quality)
    : point_(point), quality_(quality)
{
}

std::unique_ptr<KValue> KValue3D::Clone() const
{
    return std::unique_ptr<KValue>(new KValue3D(*this));
}

double KValue3D::GetValue() const
{
    return std::sqrt(point_[0] * point_[0] + point_[1] * point_[1] + point_[2] * point_[2]);
}

int KValue3D::ReadFrom(std::string& text, int32_t timestamp)
{
    KValueText statements(text, {"value", "quality", "status"});
    KArchiveM& archive = statements.Archive();
    FltMatrix m;
    if (archive.ReadObject("value", &m) != 0)
        return K_CASCADE_ERROR(kRead3D);
    const int rows = m.GetNumberOfRows();
    // The shape is checked before any element is used; m[3] is touched further down only when
    // there are four rows.
    if ((rows != 3 && rows != 4) || m.GetNumberOfColumns() != 1)
        return K_ROOT_ERROR(kRead3DBadDimension);
    Vector point(m[0], m[1], m[2], 1.0);
    if (rows == 4) {
        // The comparison is exact and also keeps the division below away from zero. Rows 2, 4, 6,
        // 2 become the point 1, 2, 3 with weight 1; rows 2, 4, 6, 0 stay as they are.
        if (m[3] == 0.0)
            point[3] = 0.0;
        else
            point = Vector(m[0] / m[3], m[1] / m[3], m[2] / m[3], 1.0);
    }
    double quality = 0;
    if (archive.ReadObject("quality", &quality) != 0)
        return K_CASCADE_ERROR(kRead3D);
    // Nothing is stored until the quality has been read too, so a failure leaves the old point
    // with its old quality.
    point_ = point;
    quality_ = quality;
    ReadStatus(archive, timestamp);
    return 0;
}

int KValue3D::WriteOn(std::ostream& out) const
{
    KArchiveM archive;
    archive.SelectOutputStream(&out);
    if (archive.WriteObject("value", static_cast<const FltMatrix&>(point_)) != 0
        || archive.WriteObject("quality", quality_) != 0 || WriteStatusAndTimestamp(archive) != 0)
        return K_CASCADE_ERROR(kWrite3D);
    return 0;
}

int KValue3D::AssignFrom(const KValue& other)
{
    return other.AssignTo(*this);
}

int KValue3D::AssignTo(KValue3D& target) const
{
    target = *this;
    return 0;
}
