/*
 * Extends the device record with a camera's build date, build time and IP address, and embeds the
 * record of its frame grabber. Copying, measuring, encoding and decoding each handle the
 * KSystemInfo part first, then the three texts, then the frame grabber. Encode and Decode must
 * keep that order alike, since a reader takes the fields by position.
 */
#include "probe/core/KSystemInfoCamera.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <ostream>

K_IMPLEMENT_CLASS(KSystemInfoCamera, 14, KSystemInfo)

KSystemInfoCamera::KSystemInfoCamera()
    : buildDate_(kUndefined), buildTime_(kUndefined), ipAddress_(kUndefined)
{
}

KSystemInfoCamera::KSystemInfoCamera(const KSystemInfoCamera& other)
    : KSystemInfo(other), buildDate_(other.GetBuildDate()), buildTime_(other.GetBuildTime()),
      ipAddress_(other.GetIpAddress()), frameGrabber_(other.GetFrameGrabberInfo())
{
}

KSystemInfoCamera& KSystemInfoCamera::operator=(const KSystemInfoCamera& other)
{
    // Without this call the serial number and software version would keep their old values, as a
    // hand-written assignment does not assign its base by itself.
    KSystemInfo::operator=(other);
    buildDate_ = other.GetBuildDate();
    buildTime_ = other.GetBuildTime();
    ipAddress_ = other.GetIpAddress();
    frameGrabber_ = other.GetFrameGrabberInfo();
    return *this;
}

std::string KSystemInfoCamera::GetBuildDate() const
{
    return buildDate_;
}

std::string KSystemInfoCamera::GetBuildTime() const
{
    return buildTime_;
}

std::string KSystemInfoCamera::GetIpAddress() const
{
    return ipAddress_;
}

const KSystemInfoLord& KSystemInfoCamera::GetFrameGrabberInfo() const
{
    return frameGrabber_;
}

void KSystemInfoCamera::SetBuildDate(const std::string& date)
{
    buildDate_ = date;
}

void KSystemInfoCamera::SetBuildTime(const std::string& time)
{
    buildTime_ = time;
}

void KSystemInfoCamera::SetIpAddress(const std::string& address)
{
    ipAddress_ = address;
}

void KSystemInfoCamera::SetFrameGrabberInfo(const KSystemInfoLord& frameGrabber)
{
    frameGrabber_ = frameGrabber;
}

std::ostream& KSystemInfoCamera::Print(std::ostream& out) const
{
    out << "T850 CAMERA SYSTEM INFORMATION: \n";
    out << "  Hardware Serial Number: " << GetHardwareSerialNumber() << '\n';
    out << "  Software version:       " << GetSoftwareVersion() << '\n';
    out << "                          built " << GetBuildDate() << ' ' << GetBuildTime() << '\n';
    out << "  IP address:             " << GetIpAddress() << '\n';
    // The frame grabber prints its own heading, so its lines follow as a separate block after the
    // camera's.
    return frameGrabber_.Print(out);
}

uint16_t KSystemInfoCamera::BodyLength() const
{
    // The sum is formed in a type wider than 16 bits and clamped once at the end. Cut to uint16_t
    // first, a total of 65545 would turn into 9.
    return ClampBodyLength(KSystemInfo::BodyLength() + WireSize(buildDate_) + WireSize(buildTime_)
                           + WireSize(ipAddress_) + frameGrabber_.BodyLength());
}

int KSystemInfoCamera::Encode(KMessageWriter& writer) const
{
    // The class name in the call matters: a plain Encode(writer) would call this method again
    // without end. Its result is not looked at here; the writer is asked once, after the last
    // field.
    KSystemInfo::Encode(writer);
    writer.WriteString(buildDate_);
    writer.WriteString(buildTime_);
    writer.WriteString(ipAddress_);
    frameGrabber_.Encode(writer);
    return writer.Result();
}

int KSystemInfoCamera::Decode(KMessageReader& reader)
{
    KSystemInfo::Decode(reader);
    reader.ReadString(buildDate_);
    reader.ReadString(buildTime_);
    reader.ReadString(ipAddress_);
    // The frame grabber's body lacks its serial number and software version, so those two keep
    // what this object held before.
    frameGrabber_.Decode(reader);
    return reader.Result();
}
