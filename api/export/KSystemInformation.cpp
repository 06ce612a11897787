/*
 * Answers questions about the driver, its controllers and their cameras from a record that it only
 * points to. Each getter first looks up the record it needs, through the two helpers where an
 * index is involved, and falls back to 0 or an empty string when the lookup gives null.
 */
#include "api/export/KSystemInformation.h"

#include "api/settings/KSystemInfoDriver.h"

namespace {

// Does no range check of its own: the index goes to the driver record, and a null from there is
// passed on to the caller.
const KSystemInfoController* ControllerOf(const KSystemInfoDriver* driverInfo, int controller)
{
    return driverInfo != nullptr ? driverInfo->GetController(controller) : nullptr;
}

// The controller is looked up first, so a missing driver record or controller ends the chain
// before the camera index is used.
const KSystemInfoCamera* CameraOf(const KSystemInfoDriver* driverInfo, int controller, int camera)
{
    const KSystemInfoController* record = ControllerOf(driverInfo, controller);
    return record != nullptr ? record->GetCameraInfo(camera) : nullptr;
}

}

// Stores the pointer only; the record must outlive this view and its copies.
KSystemInformation::KSystemInformation(KSystemInfoDriver* driverInfo)
    : driverInfo_(driverInfo)
{
}

KSystemInformation::~KSystemInformation() = default;

// Copies the pointer, not the record, so both views then read the same one.
KSystemInformation::KSystemInformation(const KSystemInformation& other) = default;

KSystemInformation& KSystemInformation::operator=(const KSystemInformation& other) = default;

int KSystemInformation::GetNumberOfControllers()
{
    return driverInfo_ != nullptr ? driverInfo_->GetNumberOfControllers() : 0;
}

std::string KSystemInformation::GetDriverSoftwareVersion() const
{
    // The version belongs to the driver record itself, so no controller is looked up.
    return driverInfo_ != nullptr ? driverInfo_->GetSoftwareVersion() : std::string();
}

std::string KSystemInformation::GetHardwareSerialNumberController(int controller)
{
    const KSystemInfoController* record = ControllerOf(driverInfo_, controller);
    return record != nullptr ? record->GetHardwareSerialNumber() : std::string();
}

std::string KSystemInformation::GetControllerIpAddress(int controller)
{
    const KSystemInfoController* record = ControllerOf(driverInfo_, controller);
    return record != nullptr ? record->GetIpAddress() : std::string();
}

unsigned short KSystemInformation::GetConnectedCameras(int controller)
{
    const KSystemInfoController* record = ControllerOf(driverInfo_, controller);
    return record != nullptr ? record->GetConnectedCameras() : 0;
}

std::string KSystemInformation::GetHardwareSerialNumberCamera(int controller, int camera)
{
    const KSystemInfoCamera* record = CameraOf(driverInfo_, controller, camera);
    return record != nullptr ? record->GetHardwareSerialNumber() : std::string();
}

std::string KSystemInformation::GetCameraIpAddress(int controller, int camera)
{
    const KSystemInfoCamera* record = CameraOf(driverInfo_, controller, camera);
    return record != nullptr ? record->GetIpAddress() : std::string();
}
