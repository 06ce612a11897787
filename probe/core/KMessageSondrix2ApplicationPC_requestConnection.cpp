/*
 * Asks the application PC for a connection, giving the probe's serial number and the protocol
 * version, and waits for the reply. Unlike a plain notification, GenerateEvent succeeds only when
 * the message has been sent and its reply has come in time.
 */
#include "probe/core/KMessageSondrix2ApplicationPC_requestConnection.h"

#include "archive/KXmlDocument.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"
#include "net/KMessageEventHandler.h"

K_IMPLEMENT_CLASS(KMessageSondrix2ApplicationPC_requestConnection, 455, KMessageString)

namespace {

// One element as a document of its own, so that two can stand side by side.
std::string Element(const std::string& tag, const std::string& text)
{
    KXmlDocument document;
    document.AddElem(tag);
    document.SetData(text);
    return document.GetDoc();
}

}

KMessageSondrix2ApplicationPC_requestConnection::KMessageSondrix2ApplicationPC_requestConnection()
    : KMessageString(0)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageSondrix2ApplicationPC_requestConnection::KMessageSondrix2ApplicationPC_requestConnection(
    uint16_t protocolVersion, const std::string& serialNumber, uint16_t replyTo)
    : KMessageString(BuildDocument(protocolVersion, serialNumber), replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageSondrix2ApplicationPC_requestConnection::~KMessageSondrix2ApplicationPC_requestConnection()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

std::string KMessageSondrix2ApplicationPC_requestConnection::BuildDocument(uint16_t protocolVersion,
                                                                           const std::string& serialNumber)
{
    // The text has two root elements and so is not a single XML document: serial number A1 and
    // version 3 give a SerialNumber element with A1, followed by a ProtocolVersion element with 3.
    return Element("SerialNumber", serialNumber) + Element("ProtocolVersion", std::to_string(protocolVersion));
}

int KMessageSondrix2ApplicationPC_requestConnection::GenerateEvent(KConnectionToCorvel* link)
{
    // The link has already reported the failure under this code, so no second entry is made.
    if (link->SendOnCommandConnection(this, kErrorGenerateEvent) != 0)
        return kErrorGenerateEvent;
    KMessageEventHandler<KConnectionToCorvel>* handler = link->GetCommandMessageEventHandler();
    // No lower error exists in this case, so the code is entered as a root.
    if (!handler)
        return K_ROOT_ERROR(kErrorGenerateEvent);
    // Blocks the caller until the reply to this message's number arrives or the time-out passes.
    if (handler->WaitForReply(GetMessageNumber(), replyTimeout_) != 0)
        return K_CASCADE_ERROR(kErrorGenerateEvent);
    return 0;
}
