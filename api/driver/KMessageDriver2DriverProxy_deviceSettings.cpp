/*
 * Brings the measuring driver's settings to the proxy. The constructor makes both settings
 * objects, Decode fills them from the body, and ReactToEvent hands over the whole message, so
 * Decode has to run first for the proxy to get the driver's values.
 */
#include "api/driver/KMessageDriver2DriverProxy_deviceSettings.h"

#include "api/driver/KT850DriverProxy.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "error/KErrorReport.h"

// 29003 has no text.
K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_deviceSettings, 290, KMessage)

KMessageDriver2DriverProxy_deviceSettings::KMessageDriver2DriverProxy_deviceSettings(
    const KT850CycleSettings* cycleSettings, const KT850CameraSettings* cameraSettings)
    : KMessage(0), cycleSettings_(std::make_unique<KT850CycleSettings>()),
      cameraSettings_(std::make_unique<KT850CameraSettings>())
{
    cycleSettings_->CopyFrom(cycleSettings);
    cameraSettings_->CopyFrom(cameraSettings);
}

KMessageDriver2DriverProxy_deviceSettings::~KMessageDriver2DriverProxy_deviceSettings() = default;

uint16_t KMessageDriver2DriverProxy_deviceSettings::BodyLength() const
{
    // Summed wider than 16 bits: two bodies of 40000 bytes make 80000, which a uint16_t would wrap
    // to 14464 before the clamp saw it.
    return ClampBodyLength(static_cast<std::size_t>(cycleSettings_->BodyLength()) + cameraSettings_->BodyLength());
}

int KMessageDriver2DriverProxy_deviceSettings::Decode(KMessageReader& reader)
{
    // Ends at the first failure, so the camera settings are not read once the cycle settings fail.
    // If only the camera settings fail, the cycle settings have already been decoded.
    if (cycleSettings_->Decode(reader) != 0 || cameraSettings_->Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorDecode);
    return 0;
}

int KMessageDriver2DriverProxy_deviceSettings::ReactToEvent(KT850DriverProxy* proxy)
{
    proxy->SetDriverSettings(*this);
    return 0;
}
