/*
 * Describes a frame grabber by its driver version, a driver detail text and its firmware version.
 * The inherited serial number and software version go along in copies, but Print, BodyLength,
 * Encode and Decode leave them out. A record that travels in a message therefore arrives without
 * those two.
 */
#include "probe/core/KSystemInfoLord.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <ostream>

K_IMPLEMENT_CLASS(KSystemInfoLord, 17, KSystemInfo)

KSystemInfoLord::KSystemInfoLord()
    : driverVersion_(kUndefined), driverVersionDetail_(kUndefined), firmwareVersion_(kUndefined)
{
}

KSystemInfoLord::KSystemInfoLord(const KSystemInfoLord& other)
    : KSystemInfo(other), driverVersion_(other.GetDriverVersion()),
      driverVersionDetail_(other.GetDriverVersionDetail()), firmwareVersion_(other.GetFirmwareVersion())
{
}

KSystemInfoLord& KSystemInfoLord::operator=(const KSystemInfoLord& other)
{
    KSystemInfo::operator=(other);
    // These come from the source's virtual getters, so a value that a subclass derives becomes
    // plain stored text here.
    driverVersion_ = other.GetDriverVersion();
    driverVersionDetail_ = other.GetDriverVersionDetail();
    firmwareVersion_ = other.GetFirmwareVersion();
    return *this;
}

std::string KSystemInfoLord::GetDriverVersion() const
{
    return driverVersion_;
}

std::string KSystemInfoLord::GetDriverVersionDetail() const
{
    return driverVersionDetail_;
}

std::string KSystemInfoLord::GetFirmwareVersion() const
{
    return firmwareVersion_;
}

void KSystemInfoLord::SetDriverVersionDetail(const std::string& detail)
{
    driverVersionDetail_ = detail;
}

void KSystemInfoLord::SetDriverVersion(const std::string& version)
{
    driverVersion_ = version;
}

void KSystemInfoLord::SetFirmwareVersion(const std::string& version)
{
    firmwareVersion_ = version;
}

std::ostream& KSystemInfoLord::Print(std::ostream& out) const
{
    out << "FRAMEGRABBER SYSTEM INFORMATION: \n";
    out << "  Driver version:   " << GetDriverVersion() << '\n';
    // The detail has no label; its 20 blanks line it up under the driver version.
    out << "                    " << GetDriverVersionDetail() << '\n';
    out << "  Firmware version: " << GetFirmwareVersion() << '\n';
    return out;
}

uint16_t KSystemInfoLord::BodyLength() const
{
    // KSystemInfo::BodyLength is left out because Encode does not call KSystemInfo::Encode. Adding
    // the base part to one alone would make the stated length differ from the bytes written.
    return ClampBodyLength(WireSize(driverVersion_) + WireSize(driverVersionDetail_) + WireSize(firmwareVersion_));
}

int KSystemInfoLord::Encode(KMessageWriter& writer) const
{
    writer.WriteString(driverVersion_);
    writer.WriteString(driverVersionDetail_);
    writer.WriteString(firmwareVersion_);
    return writer.Result();
}

int KSystemInfoLord::Decode(KMessageReader& reader)
{
    // Same order as Encode. The inherited serial number and software version keep what the object
    // held, "Undefined" in a new one.
    reader.ReadString(driverVersion_);
    reader.ReadString(driverVersionDetail_);
    reader.ReadString(firmwareVersion_);
    return reader.Result();
}
