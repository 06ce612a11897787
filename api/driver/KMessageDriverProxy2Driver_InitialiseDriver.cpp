/*
 * Packs the server ID and both groups of settings into one command for the measuring driver. The
 * constructor decides whether the caller's settings or the message's own defaults are used; after
 * that, BodyLength and Encode work through the two plain pointers, whoever owns the objects.
 * Settings are read at encoding time, so a change the caller makes to its objects before then is
 * sent too.
 */
#include "api/driver/KMessageDriverProxy2Driver_InitialiseDriver.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_InitialiseDriver, 271, KMessage)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_InitialiseDriver";

// All but 27102 and 27105 are the driver's; registered to be shown when it reports them.
const KErrorRegistrar kErrors[] = {
    {27100, "KMessageDriverProxy2Driver_InitialiseDriver::Encode(): Error. \n \t No Cycle settings. (KMESSAGEDRIVERPROXY2DRIVER_INITIALISEDRIVER_NOCYCLESETTINGS)", 0},
    {27101, "KMessageDriverProxy2Driver_InitialiseDriver::Encode(): Error. \n \t No Camera settings (KMESSAGEDRIVERPROXY2DRIVER_INITIALISEDRIVER_NOCAMERASETTINGS)", 0},
    {27102, KDriverMessageErrorText(kClass, "Encode"), 0},
    {27103, KDriverMessageErrorText(kClass, "Decode"), 0},
    {27104, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
    {27105, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
};

}

// The owning pointers are declared before the plain ones in the class and so are initialised
// first; the other way round, get() would be called on pointers not yet constructed. Each group is
// decided by itself: with cycle settings given and null camera settings, only the camera defaults
// are made. Neither plain pointer ends up null.
KMessageDriverProxy2Driver_InitialiseDriver::KMessageDriverProxy2Driver_InitialiseDriver(
    uint16_t serverID, const KT850CycleSettings* cycleSettings, const KT850CameraSettings* cameraSettings)
    : KMessage(0), serverID_(serverID),
      ownCycleSettings_(cycleSettings ? nullptr : std::make_unique<KT850CycleSettings>()),
      ownCameraSettings_(cameraSettings ? nullptr : std::make_unique<KT850CameraSettings>()),
      cycleSettings_(cycleSettings ? cycleSettings : ownCycleSettings_.get()),
      cameraSettings_(cameraSettings ? cameraSettings : ownCameraSettings_.get())
{
}

// Defined here because the header only forward-declares the settings types, and unique_ptr needs
// them complete to delete them.
KMessageDriverProxy2Driver_InitialiseDriver::~KMessageDriverProxy2Driver_InitialiseDriver() = default;

uint16_t KMessageDriverProxy2Driver_InitialiseDriver::BodyLength() const
{
    // The 2 is the server ID: settings bodies of 300 and 500 bytes give 802.
    return ClampBodyLength(2 + static_cast<std::size_t>(cycleSettings_->BodyLength()) + cameraSettings_->BodyLength());
}

int KMessageDriverProxy2Driver_InitialiseDriver::Encode(KMessageWriter& writer) const
{
    // The chain sets the body order and ends at the first failure, so the camera settings are not
    // written after the cycle settings fail. A failed write of the server ID gives 27102 as well.
    if (!writer.WriteU16(serverID_) || cycleSettings_->Encode(writer) != 0 || cameraSettings_->Encode(writer) != 0)
        return K_CASCADE_ERROR(kErrorEncode);
    return 0;
}

int KMessageDriverProxy2Driver_InitialiseDriver::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
