/*
 * Holds a device's serial number and software version as text, prints them, compares versions and
 * carries both through a message body. Copying, printing and comparing go through the virtual
 * getters, so a subclass's override shows there, while BodyLength and Encode use the stored
 * members. BodyLength, Encode and Decode must agree on the fields, and the last two on their
 * order.
 */
#include "probe/core/KSystemInfo.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ostream>

K_IMPLEMENT_CLASS(KSystemInfo, 12, KMessage)

const char* const KSystemInfo::kUndefined = "Undefined";

namespace {

// One decimal number as the C library reads "%d": blanks, an optional sign, digits. False when
// no digit follows or the number does not fit an int.
bool ReadNumber(const char*& at, int& value)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    const long number = std::strtol(at, &end, 10);
    // Where long has 64 bits, 3000000000 passes strtol and only the range test stops it. On
    // failure neither value nor at has changed.
    if (end == at || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int>(number);
    at = end;
    return true;
}

// "3.12b" gives 3 and 12. The minor number is an integer, not a fraction: "3.5" and "3.05" both
// give 5, "3.50" gives 50.
bool ReadMajorMinor(const std::string& text, int& major, int& minor)
{
    const char* at = text.c_str();
    if (!ReadNumber(at, major) || *at != '.')
        return false;
    ++at;
    // "%d" after the point skips blanks too; strtol does the same.
    return ReadNumber(at, minor);
}

}

KSystemInfo::KSystemInfo()
    : KMessage(0), hardwareSerialNumber_(kUndefined), softwareVersion_(kUndefined)
{
}

KSystemInfo::KSystemInfo(const KSystemInfo& other)
    : KMessage(0), hardwareSerialNumber_(other.GetHardwareSerialNumber()),
      softwareVersion_(other.GetSoftwareVersion())
{
}

KSystemInfo& KSystemInfo::operator=(const KSystemInfo& other)
{
    // KMessage's assignment is not called, so the target keeps its own message state.
    hardwareSerialNumber_ = other.GetHardwareSerialNumber();
    softwareVersion_ = other.GetSoftwareVersion();
    return *this;
}

std::string KSystemInfo::GetHardwareSerialNumber() const
{
    return hardwareSerialNumber_;
}

std::string KSystemInfo::GetSoftwareVersion() const
{
    return softwareVersion_;
}

void KSystemInfo::SetHardwareSerialNumber(const std::string& serialNumber)
{
    hardwareSerialNumber_ = serialNumber;
}

void KSystemInfo::SetSoftwareVersion(const std::string& version)
{
    softwareVersion_ = version;
}

std::ostream& KSystemInfo::Print(std::ostream& out) const
{
    out << "SYSTEM INFORMATION: \n";
    out << "Hardware Serial Number: " << GetHardwareSerialNumber() << '\n';
    out << "Software version:       " << GetSoftwareVersion() << '\n';
    return out;
}

bool KSystemInfo::IsSoftwareVersion(const std::string& version) const
{
    int major = 0;
    int minor = 0;
    int otherMajor = 0;
    int otherMinor = 0;
    // A version still "Undefined" has no digits to read, so it matches nothing, not even another
    // "Undefined".
    return ReadMajorMinor(GetSoftwareVersion(), major, minor) && ReadMajorMinor(version, otherMajor, otherMinor)
        && major == otherMajor && minor == otherMinor;
}

uint16_t KSystemInfo::BodyLength() const
{
    return ClampBodyLength(WireSize(hardwareSerialNumber_) + WireSize(softwareVersion_));
}

int KSystemInfo::Encode(KMessageWriter& writer) const
{
    writer.WriteString(hardwareSerialNumber_);
    writer.WriteString(softwareVersion_);
    return writer.Result();
}

int KSystemInfo::Decode(KMessageReader& reader)
{
    reader.ReadString(hardwareSerialNumber_);
    reader.ReadString(softwareVersion_);
    return reader.Result();
}
