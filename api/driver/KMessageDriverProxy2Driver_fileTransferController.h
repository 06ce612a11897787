#ifndef KMESSAGEDRIVERPROXY2DRIVER_FILETRANSFERCONTROLLER_H
#define KMESSAGEDRIVERPROXY2DRIVER_FILETRANSFERCONTROLLER_H

#include "api/driver/KDriverCommandRule.h"
#include "api/driver/KMessageFileTransfer.h"

// Asks the measuring driver to have a controller start a file transfer. Body: the server ID,
// the controller index, then the transfer's description.
class KMessageDriverProxy2Driver_fileTransferController : public KMessageFileTransfer {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_fileTransferController)

public:
    static constexpr KDriverCommandRule kRule {true, kDriverReplyWaitMilliseconds, 28200};

    KMessageDriverProxy2Driver_fileTransferController();
    KMessageDriverProxy2Driver_fileTransferController(uint16_t serverID, uint16_t controllerIndex,
                                                      uint32_t transferType, const std::string& sourcePath,
                                                      const std::string& destinationPath, uint32_t size);

    uint16_t GetServerID() const { return serverID_; }
    uint16_t GetControllerIndex() const { return controllerIndex_; }

    // The leading 4 bytes, then the transfer's description.
    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // Sent and answered by the rule; 0 or 28200.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;

private:
    uint16_t serverID_ = 0;
    uint16_t controllerIndex_ = 0;
};

#endif
