#ifndef KMESSAGEDRIVERPROXY2DRIVER_FILETRANSFERCAMERA_H
#define KMESSAGEDRIVERPROXY2DRIVER_FILETRANSFERCAMERA_H

#include "api/driver/KDriverCommandRule.h"
#include "api/driver/KMessageFileTransfer.h"

// Asks the measuring driver to have a controller's camera start a file transfer. Body: the
// server ID, the controller index, the camera index, then the transfer's description.
class KMessageDriverProxy2Driver_fileTransferCamera : public KMessageFileTransfer {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_fileTransferCamera)

public:
    static constexpr KDriverCommandRule kRule {true, kDriverReplyWaitMilliseconds, 28300};

    KMessageDriverProxy2Driver_fileTransferCamera();
    KMessageDriverProxy2Driver_fileTransferCamera(uint16_t serverID, uint16_t controllerIndex, uint16_t cameraIndex,
                                                  uint32_t transferType, const std::string& sourcePath,
                                                  const std::string& destinationPath, uint32_t size);

    uint16_t GetServerID() const { return serverID_; }
    uint16_t GetControllerIndex() const { return controllerIndex_; }
    uint16_t GetCameraIndex() const { return cameraIndex_; }

    // The leading 6 bytes, then the transfer's description.
    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // Sent and answered by the rule; 0 or 28300.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;

private:
    uint16_t serverID_ = 0;
    uint16_t controllerIndex_ = 0;
    uint16_t cameraIndex_ = 0;
};

#endif
