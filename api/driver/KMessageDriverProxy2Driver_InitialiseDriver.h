#ifndef KMESSAGEDRIVERPROXY2DRIVER_INITIALISEDRIVER_H
#define KMESSAGEDRIVERPROXY2DRIVER_INITIALISEDRIVER_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessage.h"

#include <memory>

class KT850CameraSettings;
class KT850CycleSettings;

// Hands the measuring driver the settings to measure with; not answered. Body: the server ID,
// the cycle settings' body, the camera settings' body.
class KMessageDriverProxy2Driver_InitialiseDriver : public KMessage {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_InitialiseDriver)

public:
    static constexpr KDriverCommandRule kRule {false, 0, 27105};
    static constexpr int kErrorEncode = 27102;

    // Settings passed in are only referred to and must outlive the message; a missing one is
    // made with its defaults and belongs to the message.
    explicit KMessageDriverProxy2Driver_InitialiseDriver(uint16_t serverID = 0,
                                                         const KT850CycleSettings* cycleSettings = nullptr,
                                                         const KT850CameraSettings* cameraSettings = nullptr);
    ~KMessageDriverProxy2Driver_InitialiseDriver() override;

    uint16_t BodyLength() const override;
    // 27102 on top when either settings' body fails.
    int Encode(KMessageWriter& writer) const override;

    // Sent without waiting; 0 or 27105.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;

private:
    uint16_t serverID_;
    std::unique_ptr<KT850CycleSettings> ownCycleSettings_;
    std::unique_ptr<KT850CameraSettings> ownCameraSettings_;
    const KT850CycleSettings* cycleSettings_;
    const KT850CameraSettings* cameraSettings_;
};

#endif
