/*
 * Keeps a centroid's number, quality and two intensity bounds, and converts them to and from
 * statements. Reading treats the number and the quality as required and the intensities as
 * optional, whereas writing puts out all four and fails if one of them cannot be written. The
 * status, and on writing the timestamp, are left to the base class helpers.
 */
#include "launcher/corvel/KValueCentroid.h"

#include "error/KErrorReport.h"
#include "launcher/corvel/KValueErrors.h"
#include "launcher/corvel/KValueText.h"

using namespace KValueError;

KValueCentroid::KValueCentroid()
    : KValueCentroid(NoValue(), NoQuality(), 0, 0)
{
}

KValueCentroid::KValueCentroid(double value, double quality, uint16_t minIntensity, uint16_t maxIntensity)
    : value_(value), quality_(quality), minIntensity_(minIntensity), maxIntensity_(maxIntensity)
{
}

std::unique_ptr<KValue> KValueCentroid::Clone() const
{
    return std::unique_ptr<KValue>(new KValueCentroid(*this));
}

int KValueCentroid::ReadFrom(std::string& text, int32_t timestamp)
{
    // The intensity names are listed as keys too, since the archive finds a statement only at the
    // start of a line.
    KValueText statements(text, {"value", "quality", "minIntensity", "maxIntensity", "status"});
    KArchiveM& archive = statements.Archive();
    double value = 0;
    double quality = 0;
    if (archive.ReadObject("value", &value) != 0 || archive.ReadObject("quality", &quality) != 0)
        return K_CASCADE_ERROR(kReadCentroidOrTime);
    unsigned short minIntensity = 0;
    unsigned short maxIntensity = 0;
    // The results of these two reads are not tested, so text without intensities is still
    // accepted.
    archive.ReadObject("minIntensity", &minIntensity);
    archive.ReadObject("maxIntensity", &maxIntensity);
    value_ = value;
    quality_ = quality;
    // Both bounds are overwritten even if the text had none: an object that held 500 holds 0
    // afterwards instead of keeping a bound from an earlier reading.
    minIntensity_ = minIntensity;
    maxIntensity_ = maxIntensity;
    ReadStatus(archive, timestamp);
    return 0;
}

int KValueCentroid::WriteOn(std::ostream& out) const
{
    KArchiveM archive;
    archive.SelectOutputStream(&out);
    if (archive.WriteObject("value", value_) != 0 || archive.WriteObject("quality", quality_) != 0
        || archive.WriteObject("minIntensity", static_cast<unsigned short>(minIntensity_)) != 0
        || archive.WriteObject("maxIntensity", static_cast<unsigned short>(maxIntensity_)) != 0
        || WriteStatusAndTimestamp(archive) != 0)
        return K_CASCADE_ERROR(kWriteCentroidOrTime);
    return 0;
}

int KValueCentroid::AssignFrom(const KValue& other)
{
    return other.AssignTo(*this);
}

int KValueCentroid::AssignTo(KValueCentroid& target) const
{
    target = *this;
    return 0;
}
