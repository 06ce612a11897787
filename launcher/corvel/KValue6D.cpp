/*
 * Keeps a pose as a frame with a quality and converts it to and from statements. ReadFrom checks
 * the size, the last row and the determinant in that order, lets Frame adjust the rotation block,
 * and only then stores anything. The number the pose gives is taken from its translation alone, so
 * a pure rotation counts as 0.
 */
#include "launcher/corvel/KValue6D.h"

#include "error/KErrorReport.h"
#include "launcher/corvel/KValueErrors.h"
#include "launcher/corvel/KValueText.h"

#include <cmath>

using namespace KValueError;

namespace {

// The determinant grows with the cube of a uniform scale: a rotation scaled by 1.03 has about
// 1.093 and passes, one scaled by 1.05 has about 1.158 and is refused.
const double kDeterminantTolerance = 0.1;

}

KValue6D::KValue6D()
    : KValue6D(Frame(), NoQuality())
{
}

KValue6D::KValue6D(const Frame& frame, double quality)
    : frame_(frame), quality_(quality)
{
}

std::unique_ptr<KValue> KValue6D::Clone() const
{
    return std::unique_ptr<KValue>(new KValue6D(*this));
}

double KValue6D::GetValue() const
{
    // Column 3 of the frame holds the translation, in rows 0 to 2.
    const double x = frame_(0, 3);
    const double y = frame_(1, 3);
    const double z = frame_(2, 3);
    return std::sqrt(x * x + y * y + z * z);
}

int KValue6D::ReadFrom(std::string& text, int32_t timestamp)
{
    KValueText statements(text, {"value", "quality", "status"});
    KArchiveM& archive = statements.Archive();
    FltMatrix m;
    if (archive.ReadObject("value", &m) != 0)
        return K_CASCADE_ERROR(kRead6D);
    // This test must come first, because the next one reads elements of row 3.
    if (m.GetNumberOfRows() != 4 || m.GetNumberOfColumns() != 4)
        return K_ROOT_ERROR(kRead6DBadDimension);
    // The last element of the last row may hold anything.
    if (m(3, 0) != 0.0 || m(3, 1) != 0.0 || m(3, 2) != 0.0 || !m.HasUnitDeterminant(kDeterminantTolerance))
        return K_ROOT_ERROR(kRead6DNotFrame);
    // A block that has no nearest rotation is kept as it came.
    Frame::CheckRotation(m);
    double quality = 0;
    if (archive.ReadObject("quality", &quality) != 0)
        return K_CASCADE_ERROR(kRead6D);
    // m is the matrix after CheckRotation, so the stored block can differ slightly from the one in
    // the text.
    frame_ = m;
    quality_ = quality;
    ReadStatus(archive, timestamp);
    return 0;
}

int KValue6D::WriteOn(std::ostream& out) const
{
    KArchiveM archive;
    archive.SelectOutputStream(&out);
    if (archive.WriteObject("value", static_cast<const FltMatrix&>(frame_)) != 0
        || archive.WriteObject("quality", quality_) != 0 || WriteStatusAndTimestamp(archive) != 0)
        return K_CASCADE_ERROR(kWrite6D);
    return 0;
}

int KValue6D::AssignFrom(const KValue& other)
{
    return other.AssignTo(*this);
}

int KValue6D::AssignTo(KValue6D& target) const
{
    target = *this;
    return 0;
}
