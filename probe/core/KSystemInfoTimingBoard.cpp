/*
 * Describes a timing board by four texts, which it prints and carries in a message body. Each code
 * version setter also rebuilds the base's software version text, so the two versions should change
 * only through them. BodyLength, Encode and Decode must agree on the same four texts, and the last
 * two on their order.
 */
#include "probe/core/KSystemInfoTimingBoard.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <ostream>

K_IMPLEMENT_CLASS(KSystemInfoTimingBoard, 13, KSystemInfo)

KSystemInfoTimingBoard::KSystemInfoTimingBoard()
    : deviceId_(kUndefined), coreCodeVersion_(kUndefined), extensionCodeVersion_(kUndefined)
{
}

KSystemInfoTimingBoard::KSystemInfoTimingBoard(const KSystemInfoTimingBoard& other)
    : KSystemInfo(other), deviceId_(other.deviceId_), coreCodeVersion_(other.coreCodeVersion_),
      extensionCodeVersion_(other.extensionCodeVersion_)
{
}

KSystemInfoTimingBoard& KSystemInfoTimingBoard::operator=(const KSystemInfoTimingBoard& other)
{
    KSystemInfo::operator=(other);
    deviceId_ = other.deviceId_;
    coreCodeVersion_ = other.coreCodeVersion_;
    extensionCodeVersion_ = other.extensionCodeVersion_;
    return *this;
}

// Nothing is composed on reading; the text was built when a code version was last set.
std::string KSystemInfoTimingBoard::GetSoftwareVersion() const
{
    return KSystemInfo::GetSoftwareVersion();
}

void KSystemInfoTimingBoard::SetCoreCodeVersion(const std::string& version)
{
    coreCodeVersion_ = version;
    DeriveSoftwareVersion();
}

void KSystemInfoTimingBoard::SetExtensionCodeVersion(const std::string& version)
{
    extensionCodeVersion_ = version;
    DeriveSoftwareVersion();
}

// Runs after either setter, so it may pair a new version with an old one: core "2.1" then
// extension "1.4" first gives 2.1 with the previous extension, then "Core code v2.1 extension code
// v1.4".
void KSystemInfoTimingBoard::DeriveSoftwareVersion()
{
    softwareVersion_ = "Core code v" + coreCodeVersion_ + " extension code v" + extensionCodeVersion_;
}

std::ostream& KSystemInfoTimingBoard::Print(std::ostream& out) const
{
    out << "TIMING/CONTROLLER-INTERFACE BOARD SYSTEM INFORMATION: \n";
    out << "  Hardware Serial Number:  " << GetHardwareSerialNumber() << '\n';
    out << "  Device ID:               " << deviceId_ << '\n';
    out << "  Software version (core): " << coreCodeVersion_ << '\n';
    out << "  Software version (ext) : " << extensionCodeVersion_ << '\n';
    out << '\n';
    return out;
}

// A text added to Encode must be counted here too.
uint16_t KSystemInfoTimingBoard::BodyLength() const
{
    return ClampBodyLength(WireSize(hardwareSerialNumber_) + WireSize(deviceId_) + WireSize(coreCodeVersion_)
                           + WireSize(extensionCodeVersion_));
}

int KSystemInfoTimingBoard::Encode(KMessageWriter& writer) const
{
    writer.WriteString(hardwareSerialNumber_);
    writer.WriteString(deviceId_);
    writer.WriteString(coreCodeVersion_);
    writer.WriteString(extensionCodeVersion_);
    return writer.Result();
}

int KSystemInfoTimingBoard::Decode(KMessageReader& reader)
{
    // The versions are read into locals first, so a failed read leaves both stored versions and
    // the derived text unchanged; serial number and device id are read straight into the record.
    std::string core;
    std::string extension;
    reader.ReadString(hardwareSerialNumber_);
    reader.ReadString(deviceId_);
    reader.ReadString(core);
    reader.ReadString(extension);
    if (reader.Failed())
        return reader.Result();
    // Going through the setters, not the fields, is what rebuilds the software version.
    SetCoreCodeVersion(core);
    SetExtensionCodeVersion(extension);
    return 0;
}
