#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONREMOTEUPDATE_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONREMOTEUPDATE_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageString.h"

#include <string>

// Queues a remote update of one device: the text is a RemoteUpdateConfiguration document
// naming what to update on which device, and the result comes back for the request id.
// Unlike the other queued actions the id comes last. Body: text, u16 request id; body length
// 4 + the text's length.
class KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate : public KCorvelClientMessage<KMessageString> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate)

public:
    // A text of one blank, request id 0.
    KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate();
    KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate(uint16_t requestId, std::string deviceId,
                                                                    std::string serialNumber, std::string parameters);

    // The root element "RemoteUpdateConfiguration" with the children "DeviceId",
    // "SerialNumber" and "Parameters" in this order, holding the texts escaped as XML text.
    static std::string BuildDocument(const std::string& deviceId, const std::string& serialNumber,
                                     const std::string& parameters);

    uint16_t GetRequestId() const { return requestId_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;

private:
    uint16_t requestId_;
};

#endif
