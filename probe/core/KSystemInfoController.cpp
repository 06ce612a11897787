/*
 * Describes a controller with its timing board and one optional camera, and carries the whole
 * through a message body. Bit 0 of the connected-camera mask governs the camera record: it decides
 * whether GetCameraInfo hands it out, and whether it is copied, printed, measured, encoded and
 * decoded. The mask and the record are set by separate calls, so a camera shows up only after both
 * SetCameraInfo and SetConnectedCameras. The nested records do their own encoding and decoding,
 * and their failures are wrapped in this class's error codes.
 */
#include "probe/core/KSystemInfoController.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <ostream>

K_IMPLEMENT_CLASS(KSystemInfoController, 15, KSystemInfo)

namespace {

const KErrorRegistrar kErrors[] = {
    {KSystemInfoController::kErrorEncode, "KSystemInfoController::Encode(): Error\n\t (KSYSTEMINFOCONTROLLER_ENCODE)", 0},
    {KSystemInfoController::kErrorDecode, "KSystemInfoController::Decode(): Error\n \t (KSYSTEMINFOCONTROLLER_DECODE)", 0},
};

}

KSystemInfoController::KSystemInfoController()
    : buildDate_(kUndefined), buildTime_(kUndefined), ipAddress_(kUndefined)
{
}

KSystemInfoController::KSystemInfoController(const KSystemInfoController& other)
    : KSystemInfo(other), buildDate_(other.GetBuildDate()), buildTime_(other.GetBuildTime()),
      ipAddress_(other.GetIpAddress()), timingBoard_(other.GetTimingBoardInfo()),
      connectedCameras_(other.GetConnectedCameras())
{
    // With bit 0 clear in the source, GetCameraInfo returns null and SetCameraInfo does nothing,
    // so camera 0 stays as default-constructed. Called from a constructor, the virtual
    // SetCameraInfo is this class's own, not a subclass's.
    SetCameraInfo(0, other.GetCameraInfo(0));
}

KSystemInfoController& KSystemInfoController::operator=(const KSystemInfoController& other)
{
    KSystemInfo::operator=(other);
    buildDate_ = other.GetBuildDate();
    buildTime_ = other.GetBuildTime();
    ipAddress_ = other.GetIpAddress();
    timingBoard_ = other.GetTimingBoardInfo();
    connectedCameras_ = other.GetConnectedCameras();
    // When the source has no camera 0, the old record stays in place, hidden by the mask just
    // copied. Setting bit 0 later brings it back into view.
    SetCameraInfo(0, other.GetCameraInfo(0));
    return *this;
}

std::string KSystemInfoController::GetBuildDate() const
{
    return buildDate_;
}

std::string KSystemInfoController::GetBuildTime() const
{
    return buildTime_;
}

std::string KSystemInfoController::GetIpAddress() const
{
    return ipAddress_;
}

const KSystemInfoTimingBoard& KSystemInfoController::GetTimingBoardInfo() const
{
    return timingBoard_;
}

uint16_t KSystemInfoController::GetConnectedCameras() const
{
    return connectedCameras_;
}

bool KSystemInfoController::HasCameras() const
{
    // Asks about the whole mask, not just bit 0: for a mask of 2 this is true while
    // GetCameraInfo(0) is null.
    return connectedCameras_ != 0;
}

const KSystemInfoCamera* KSystemInfoController::GetCameraInfo(int index) const
{
    if (index != 0 || !HasCameraZero())
        return nullptr;
    // Points into this object, so it must not outlive it, and a later SetCameraInfo, assignment or
    // Decode can change what it shows.
    return &cameras_[0];
}

void KSystemInfoController::SetBuildDate(const std::string& date)
{
    buildDate_ = date;
}

void KSystemInfoController::SetBuildTime(const std::string& time)
{
    buildTime_ = time;
}

void KSystemInfoController::SetIpAddress(const std::string& address)
{
    ipAddress_ = address;
}

void KSystemInfoController::SetTimingBoardInfo(const KSystemInfoTimingBoard& timingBoard)
{
    timingBoard_ = timingBoard;
}

void KSystemInfoController::SetConnectedCameras(uint16_t mask)
{
    connectedCameras_ = mask;
}

void KSystemInfoController::SetCameraInfo(int index, const KSystemInfoCamera* camera)
{
    if (index == 0 && camera)
        cameras_[0] = *camera;
}

std::ostream& KSystemInfoController::Print(std::ostream& out) const
{
    out << "T850 CONTROLLER SYSTEM INFORMATION: \n";
    out << "  Hardware Serial Number: " << GetHardwareSerialNumber() << '\n';
    out << "  Software version:       " << GetSoftwareVersion() << '\n';
    out << "                          built " << GetBuildDate() << ' ' << GetBuildTime() << '\n';
    out << "  IP address:             " << GetIpAddress() << '\n';
    out << '\n';
    timingBoard_.Print(out);
    if (HasCameras()) {
        out << "Connected cameras: \n";
        out << "-------------------\n";
        // With only higher bits set, the heading above is printed and no camera follows it.
        if (HasCameraZero())
            cameras_[0].Print(out);
    }
    return out;
}

uint16_t KSystemInfoController::BodyLength() const
{
    // The 2 is the u16 mask. A size_t holds the sum so that it cannot wrap at 16 bits before it is
    // clamped.
    std::size_t bytes = KSystemInfo::BodyLength() + WireSize(buildDate_) + WireSize(buildTime_) + WireSize(ipAddress_)
        + timingBoard_.BodyLength() + 2;
    if (HasCameraZero())
        bytes += cameras_[0].BodyLength();
    return ClampBodyLength(bytes);
}

int KSystemInfoController::Encode(KMessageWriter& writer) const
{
    KSystemInfo::Encode(writer);
    writer.WriteString(buildDate_);
    writer.WriteString(buildTime_);
    writer.WriteString(ipAddress_);
    if (timingBoard_.Encode(writer) != 0)
        return K_CASCADE_ERROR(kErrorEncode);
    writer.WriteU16(connectedCameras_);
    // Tests the same bit as BodyLength, so the camera's bytes are written exactly when they are
    // counted.
    if (HasCameraZero() && cameras_[0].Encode(writer) != 0)
        return K_CASCADE_ERROR(kErrorEncode);
    return writer.Result();
}

int KSystemInfoController::Decode(KMessageReader& reader)
{
    KSystemInfo::Decode(reader);
    reader.ReadString(buildDate_);
    reader.ReadString(buildTime_);
    reader.ReadString(ipAddress_);
    // Checked before the timing board is read, so that a cut in the controller's own texts returns
    // the reader's code and not kErrorDecode. Fields already read are not put back on failure.
    if (reader.Failed())
        return reader.Result();
    if (timingBoard_.Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorDecode);
    reader.ReadU16(connectedCameras_);
    // The mask must be known to be good before its bit 0 decides whether a camera body follows. A
    // mask of 5 reads one camera and just keeps bit 2.
    if (reader.Failed())
        return reader.Result();
    if (HasCameraZero() && cameras_[0].Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorDecode);
    // Each read has been checked by now, so there is no reader result left to ask for.
    return 0;
}
