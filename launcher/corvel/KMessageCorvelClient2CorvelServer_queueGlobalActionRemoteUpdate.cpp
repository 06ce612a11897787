/*
 * Builds the request to update one device. The constructor turns the device's details into an XML
 * document, which becomes the basic message's text, while the request id is kept here. BodyLength
 * and Encode are overridden together to add that id after the text.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate.h"

#include "archive/KXmlDocument.h"
#include "error/KErrorRegistrar.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate, 1404, KMessageString)

namespace {

// 140400 and 140402 keep the symbols of the operation's former name.
const KErrorRegistrar kErrors[] = {
    {140400, "KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_LAUNCHFTTOOL_GENERATEEVENT)", 0},
    {140401, "KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONREMOTEUPDATE_GENERATEEVENT_NOCONNECTION)", 1},
    {140402, "KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_LAUNCHFTTOOL_REACTTOEVENT)", 0},
};

}

// The blank makes the default body 3 + 2 = 5 bytes.
KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate::KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate()
    : KCorvelClientMessage<KMessageString>(" ", 0), requestId_(0)
{
}

// BuildDocument runs before the base class exists, which works because it is static and uses only
// its arguments.
KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate::KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate(
    uint16_t requestId, std::string deviceId, std::string serialNumber, std::string parameters)
    : KCorvelClientMessage<KMessageString>(BuildDocument(deviceId, serialNumber, parameters), 0), requestId_(requestId)
{
}

std::string KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate::BuildDocument(const std::string& deviceId,
                                                                                          const std::string& serialNumber,
                                                                                          const std::string& parameters)
{
    KXmlDocument document;
    // The root has to come first, as the child elements are added to it in the order of the calls.
    document.AddElem("RemoteUpdateConfiguration");
    document.AddChildElem("DeviceId", deviceId);
    document.AddChildElem("SerialNumber", serialNumber);
    document.AddChildElem("Parameters", parameters);
    return document.GetDoc();
}

uint16_t KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate::BodyLength() const
{
    // A 100-character document gives 102 + 2 = 104. The document's length is not limited here, but
    // the result has only 16 bits, hence the clamp.
    return ClampBodyLength(WireSize(text_) + 2);
}

int KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate::Encode(KMessageWriter& writer) const
{
    // This order is part of the format: the base encoding would write no id, and the other queued
    // actions put theirs first.
    writer.WriteString(text_);
    writer.WriteU16(requestId_);
    return writer.Result();
}
