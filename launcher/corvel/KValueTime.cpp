/*
 * Carries a time as two blocks of eight raw bytes, which go to and from the archive as character
 * arrays. ReadFrom works on copies and stores them once both blocks have been read; WriteOn passes
 * the members directly. No step interprets or reorders the bytes.
 */
#include "launcher/corvel/KValueTime.h"

#include "error/KErrorReport.h"
#include "launcher/corvel/KValueErrors.h"
#include "launcher/corvel/KValueText.h"

using namespace KValueError;

namespace {

// The archive calls take characters while the blocks hold uint8_t; this gives a view of the same
// storage, valid as long as the array lives.
char* Characters(KValueTime::Bytes& bytes)
{
    return reinterpret_cast<char*>(bytes.data());
}

const char* Characters(const KValueTime::Bytes& bytes)
{
    return reinterpret_cast<const char*>(bytes.data());
}

}

// The empty parentheses matter: without them the arrays would start with indeterminate bytes.
KValueTime::KValueTime()
    : value_(), quality_()
{
}

KValueTime::KValueTime(const Bytes& value, const Bytes& quality)
    : value_(value), quality_(quality)
{
}

std::unique_ptr<KValue> KValueTime::Clone() const
{
    return std::unique_ptr<KValue>(new KValueTime(*this));
}

int KValueTime::ReadFrom(std::string& text, int32_t timestamp)
{
    KValueText statements(text, {"value", "quality", "status"});
    KArchiveM& archive = statements.Archive();
    // The copies start from the present bytes, so one the archive does not write keeps its old
    // content.
    Bytes value = value_;
    Bytes quality = quality_;
    const int size = static_cast<int>(value.size());
    if (archive.ReadObject("value", Characters(value), size) != 0
        || archive.ReadObject("quality", Characters(quality), size) != 0)
        return K_CASCADE_ERROR(kReadCentroidOrTime);
    value_ = value;
    quality_ = quality;
    ReadStatus(archive, timestamp);
    return 0;
}

int KValueTime::WriteOn(std::ostream& out) const
{
    KArchiveM archive;
    archive.SelectOutputStream(&out);
    const int size = static_cast<int>(value_.size());
    if (archive.WriteObject("value", Characters(value_), size) != 0
        || archive.WriteObject("quality", Characters(quality_), size) != 0 || WriteStatusAndTimestamp(archive) != 0)
        return K_CASCADE_ERROR(kWriteCentroidOrTime);
    return 0;
}

int KValueTime::AssignFrom(const KValue& other)
{
    return other.AssignTo(*this);
}

int KValueTime::AssignTo(KValueTime& target) const
{
    target = *this;
    return 0;
}
