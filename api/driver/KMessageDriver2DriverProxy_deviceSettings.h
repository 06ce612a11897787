#ifndef KMESSAGEDRIVER2DRIVERPROXY_DEVICESETTINGS_H
#define KMESSAGEDRIVER2DRIVERPROXY_DEVICESETTINGS_H

#include "message/KMessage.h"

#include <memory>

class KT850CameraSettings;
class KT850CycleSettings;

// The settings the measuring driver works with: its cycle settings, then its camera settings.
// The message owns both; settings handed to the constructor are copied.
class KMessageDriver2DriverProxy_deviceSettings : public KMessage {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_deviceSettings)

public:
    static constexpr int kErrorDecode = 29003;

    explicit KMessageDriver2DriverProxy_deviceSettings(const KT850CycleSettings* cycleSettings = nullptr,
                                                       const KT850CameraSettings* cameraSettings = nullptr);
    ~KMessageDriver2DriverProxy_deviceSettings() override;

    const KT850CycleSettings& GetCycleSettings() const { return *cycleSettings_; }
    const KT850CameraSettings& GetCameraSettings() const { return *cameraSettings_; }

    uint16_t BodyLength() const override;
    // Both settings' bodies in order; 29003 on top when either fails.
    int Decode(KMessageReader& reader) override;

    // The proxy takes both as the driver's settings; 0.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;

private:
    std::unique_ptr<KT850CycleSettings> cycleSettings_;
    std::unique_ptr<KT850CameraSettings> cameraSettings_;
};

#endif
