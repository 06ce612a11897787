/*
 * Reads, writes, clones and assigns a value made of one double and its quality. ReadFrom takes the
 * text through KValueText and its archive into locals and then into the members; WriteOn puts them
 * out under the same statement names. Assignment is a double dispatch: AssignFrom hands *this to
 * the other value's virtual AssignTo, so both kinds together choose the overload.
 */
#include "launcher/corvel/KValue1D.h"

#include "error/KErrorReport.h"
#include "launcher/corvel/KValueErrors.h"
#include "launcher/corvel/KValueText.h"

using namespace KValueError;

KValue1D::KValue1D()
    : KValue1D(NoValue(), NoQuality())
{
}

KValue1D::KValue1D(double value, double quality)
    : value_(value), quality_(quality)
{
}

std::unique_ptr<KValue> KValue1D::Clone() const
{
    return std::unique_ptr<KValue>(new KValue1D(*this));
}

int KValue1D::ReadFrom(std::string& text, int32_t timestamp)
{
    KValueText statements(text, {"value", "quality", "status"});
    KArchiveM& archive = statements.Archive();
    double value = 0;
    double quality = 0;
    if (archive.ReadObject("value", &value) != 0 || archive.ReadObject("quality", &quality) != 0)
        return K_CASCADE_ERROR(kRead1D);
    // The members change only after both reads succeed, so a failed read leaves the old number and
    // quality in place.
    value_ = value;
    quality_ = quality;
    ReadStatus(archive, timestamp);
    return 0;
}

int KValue1D::WriteOn(std::ostream& out) const
{
    KArchiveM archive;
    archive.SelectOutputStream(&out);
    if (archive.WriteObject("value", value_) != 0 || archive.WriteObject("quality", quality_) != 0
        || WriteStatusAndTimestamp(archive) != 0)
        return K_CASCADE_ERROR(kWrite1D);
    return 0;
}

int KValue1D::AssignFrom(const KValue& other)
{
    return other.AssignTo(*this);
}

int KValue1D::AssignTo(KValue1D& target) const
{
    target = *this;
    return 0;
}
