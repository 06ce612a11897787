/*
 * Describes a measuring driver and carries that description through a message body. The record
 * keeps its own texts, a fixed array of controller slots with a separate count, and a camera list
 * whose size is its count. ControllersInUse turns the controller count into a loop bound that
 * Print, BodyLength, Encode and Decode share, which keeps the announced length, the bytes written
 * and the bytes read in step. Decode has to store the count before it walks the controllers,
 * because the bound is computed from the member.
 */
#include "api/settings/KSystemInfoDriver.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

K_IMPLEMENT_CLASS(KSystemInfoDriver, 16, KSystemInfo)

namespace {

const KErrorRegistrar kErrors[] = {
    {KSystemInfoDriver::kErrorEncode, "KSystemInfoDriver::Encode(): Error \n \t (KSYSTEMINFODRIVER_ENCODE)", 0},
    {KSystemInfoDriver::kErrorDecode, "KSystemInfoDriver::Decode(): Error \n \t (KSYSTEMINFODRIVER_DECODE)", 0},
};

const char kVersionMajorMinor[] = "2.7";
const char kVersionBuild[] = "58";
const char kBuildDate[] = "May 16 2006";
const char kBuildTime[] = "12:07:33";

// The smallest camera body: five empty texts of its own and three of its frame grabber.
constexpr std::size_t kMinimumCameraBody = 16;

std::string FormatVersion()
{
    // "2.7" and "58" give "2.7.58"; snprintf cuts at 31 characters and still ends the text if the
    // parts grow.
    char text[32];
    std::snprintf(text, sizeof(text), "%s.%s", kVersionMajorMinor, kVersionBuild);
    return text;
}

}

KSystemInfoDriver::KSystemInfoDriver()
    : buildDate_(kBuildDate), buildTime_(kBuildTime), ipAddress_(kUndefined)
{
    SetSoftwareVersion(FormatVersion());
}

void KSystemInfoDriver::CopyFrom(const KSystemInfoDriver* other)
{
    // Copying a record to itself has to stop here: the clear() below would empty the very list
    // that the loop after it reads.
    if (other == nullptr || other == this)
        return;
    SetHardwareSerialNumber(other->GetHardwareSerialNumber());
    SetSoftwareVersion(other->GetSoftwareVersion());
    buildDate_ = other->GetBuildDate();
    buildTime_ = other->GetBuildTime();
    ipAddress_ = other->GetIpAddress();
    numberOfControllers_ = other->GetNumberOfControllers();
    // The slots are copied whatever the count says; GetController gives null only outside 0 to 7,
    // so the result can be dereferenced.
    for (int i = 0; i < kControllerSlots; ++i)
        controllers_[i] = *other->GetController(i);
    cameras_.clear();
    for (uint32_t i = 0; i < other->GetNumberOfCameras(); ++i)
        cameras_.push_back(*other->GetCamera(static_cast<int>(i)));
}

std::string KSystemInfoDriver::GetBuildDate() const
{
    return buildDate_;
}

std::string KSystemInfoDriver::GetBuildTime() const
{
    return buildTime_;
}

std::string KSystemInfoDriver::GetIpAddress() const
{
    return ipAddress_;
}

int32_t KSystemInfoDriver::GetNumberOfControllers() const
{
    return numberOfControllers_;
}

uint32_t KSystemInfoDriver::GetNumberOfCameras() const
{
    return static_cast<uint32_t>(cameras_.size());
}

const KSystemInfoController* KSystemInfoDriver::GetController(int index) const
{
    if (index < 0 || index >= kControllerSlots)
        return nullptr;
    return &controllers_[index];
}

const KSystemInfoCamera* KSystemInfoDriver::GetCamera(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= cameras_.size())
        return nullptr;
    // The pointer leads into the vector, so it is good only until AddCamera, ClearCameras,
    // CopyFrom or Decode changes the list.
    return &cameras_[index];
}

void KSystemInfoDriver::SetBuildDate(const std::string& date)
{
    buildDate_ = date;
}

void KSystemInfoDriver::SetBuildTime(const std::string& time)
{
    buildTime_ = time;
}

void KSystemInfoDriver::SetIpAddress(const std::string& address)
{
    ipAddress_ = address;
}

void KSystemInfoDriver::SetNumberOfControllers(int32_t count)
{
    numberOfControllers_ = count;
}

void KSystemInfoDriver::AddCamera(const KSystemInfoCamera& camera)
{
    cameras_.push_back(camera);
}

void KSystemInfoDriver::ClearCameras()
{
    cameras_.clear();
}

void KSystemInfoDriver::SetController(int index, const KSystemInfoController* controller)
{
    if (index >= 0 && index < kControllerSlots && controller != nullptr)
        controllers_[index] = *controller;
}

int KSystemInfoDriver::ControllersInUse() const
{
    // A count of 12 gives 8, -1 gives 0 and 3 stays 3; the member itself keeps the number it was
    // given.
    return std::max(0, std::min<int32_t>(numberOfControllers_, kControllerSlots));
}

std::ostream& KSystemInfoDriver::Print(std::ostream& out) const
{
    out << '\n';
    out << "DRIVER SYSTEM INFORMATION  \n";
    out << "  Software version:       " << GetSoftwareVersion() << '\n';
    out << "                          built " << GetBuildDate() << ' ' << GetBuildTime() << '\n';
    out << "  IP address:             " << GetIpAddress() << '\n';
    out << '\n';
    for (int i = 0; i < ControllersInUse(); ++i)
        controllers_[i].Print(out);
    for (const KSystemInfoCamera& camera : cameras_)
        camera.Print(out);
    return out;
}

uint16_t KSystemInfoDriver::BodyLength() const
{
    // The two 4s are the controller count and the camera count. Adding up in size_t keeps a long
    // camera list from wrapping at 65535 before the clamp.
    std::size_t bytes = KSystemInfo::BodyLength() + WireSize(buildDate_) + WireSize(buildTime_) + WireSize(ipAddress_)
        + 4 + 4;
    for (int i = 0; i < ControllersInUse(); ++i)
        bytes += controllers_[i].BodyLength();
    for (const KSystemInfoCamera& camera : cameras_)
        bytes += camera.BodyLength();
    return ClampBodyLength(bytes);
}

int KSystemInfoDriver::Encode(KMessageWriter& writer) const
{
    if (KSystemInfo::Encode(writer) != 0)
        return K_CASCADE_ERROR(kErrorEncode);
    writer.WriteString(buildDate_);
    writer.WriteString(buildTime_);
    writer.WriteString(ipAddress_);
    // The count goes out unclamped: 12 is written as 12 with eight bodies after it, and Decode
    // applies the same limit to find where the camera count starts.
    writer.WriteI32(numberOfControllers_);
    for (int i = 0; i < ControllersInUse(); ++i) {
        if (controllers_[i].Encode(writer) != 0)
            return K_CASCADE_ERROR(kErrorEncode);
    }
    writer.WriteU32(GetNumberOfCameras());
    for (const KSystemInfoCamera& camera : cameras_) {
        if (camera.Encode(writer) != 0)
            return K_CASCADE_ERROR(kErrorEncode);
    }
    // The texts and counts above were written unchecked; this catches a failure among them, also
    // when there is no controller or camera to encode.
    if (writer.Failed())
        return K_CASCADE_ERROR(kErrorEncode);
    return 0;
}

int KSystemInfoDriver::Decode(KMessageReader& reader)
{
    if (KSystemInfo::Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorDecode);
    reader.ReadString(buildDate_);
    reader.ReadString(buildTime_);
    reader.ReadString(ipAddress_);
    // By now the base part and the texts may already hold new values; a failure from here on does
    // not restore them.
    if (!reader.ReadI32(numberOfControllers_))
        return K_CASCADE_ERROR(kErrorDecode);
    for (int i = 0; i < ControllersInUse(); ++i) {
        if (controllers_[i].Decode(reader) != 0)
            return K_CASCADE_ERROR(kErrorDecode);
    }

    uint32_t cameras = 0;
    // The left side fills cameras before Require uses it. Five cameras need at least 5 * 16 = 80
    // bytes, so a count too large for the body is refused before the list is cleared.
    if (!reader.ReadU32(cameras) || !reader.Require(cameras, kMinimumCameraBody))
        return K_CASCADE_ERROR(kErrorDecode);
    cameras_.clear();
    KSystemInfoCamera scratch;
    for (uint32_t i = 0; i < cameras; ++i) {
        if (scratch.Decode(reader) != 0)
            return K_CASCADE_ERROR(kErrorDecode);
        // Only a fully decoded camera is appended, as a copy, so scratch can serve the next round.
        cameras_.push_back(scratch);
    }
    return 0;
}
