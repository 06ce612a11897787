/*
 * Converts the PC's two answers to a connection request between numbers and a small XML text, and
 * passes them to the link. The sending form builds the text once in its constructor; the receiving
 * form parses it anew in the reaction and keeps no numbers. A text that cannot be parsed stops
 * before the link, while a well-formed one with missing answers goes on with zeros.
 */
#include "probe/core/KMessageApplicationPC2Sondrix_replyToRequestConnection.h"

#include "archive/KArchiveValueText.h"
#include "archive/KXmlDocument.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageApplicationPC2Sondrix_replyToRequestConnection, 454, KMessageString)

namespace {

// 45400 names a sending side the probe process does not have.
const KErrorRegistrar kErrors[] = {
    {45400, "KMessageApplicationPC2Sondrix_replyToRequestConnection::GenerateEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_REPLYTOREQUESTCONNECTION_GENERATEEVENT)", 0},
    {45401, "KMessageApplicationPC2Sondrix_replyToRequestConnection::ReactToEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_REPLYTOREQUESTCONNECTION_REACTTOEVENT)", 0},
};

// Searches on from the document's current child, so calls must follow the order in which the
// children stand in the text.
uint16_t ChildNumber(KXmlDocument& document, const char* tag)
{
    if (!document.FindChildElem(tag))
        return 0;
    // The cast keeps the low 16 bits: 65537 reads as 1, and -1 as 65535.
    return static_cast<uint16_t>(KArchiveValueText::ParseSigned(document.GetChildData()));
}

}

KMessageApplicationPC2Sondrix_replyToRequestConnection::KMessageApplicationPC2Sondrix_replyToRequestConnection()
    : KMessageString(0)
{
    // This constructor does not delegate to the other, which would build a document with both
    // answers 0, so it logs for itself.
    LogConstruction(classInfo.classNumber);
}

KMessageApplicationPC2Sondrix_replyToRequestConnection::KMessageApplicationPC2Sondrix_replyToRequestConnection(
    uint16_t serialNumberOk, uint16_t protocolOk, uint16_t replyTo)
    : KMessageString(BuildDocument(serialNumberOk, protocolOk), replyTo)
{
    LogConstruction(classInfo.classNumber);
}

KMessageApplicationPC2Sondrix_replyToRequestConnection::~KMessageApplicationPC2Sondrix_replyToRequestConnection()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

std::string KMessageApplicationPC2Sondrix_replyToRequestConnection::BuildDocument(uint16_t serialNumberOk,
                                                                                  uint16_t protocolOk)
{
    KXmlDocument document;
    // The root must exist before the children are added under it, and their order is the one
    // ParseDocument reads them in.
    document.AddElem("Probe");
    document.AddChildElem("SerialNumberOk", std::to_string(serialNumberOk));
    document.AddChildElem("ProtocolOk", std::to_string(protocolOk));
    return document.GetDoc();
}

bool KMessageApplicationPC2Sondrix_replyToRequestConnection::ParseDocument(const std::string& text,
                                                                           uint16_t& serialNumberOk,
                                                                           uint16_t& protocolOk)
{
    KXmlDocument document;
    // Returns before the outputs are touched, so the caller's values survive a malformed text.
    if (!document.SetDoc(text))
        return false;
    // Zeroed before the root is looked for, so another root name yields two refusals although the
    // result is true.
    serialNumberOk = 0;
    protocolOk = 0;
    if (!document.FindElem("Probe"))
        return true;
    serialNumberOk = ChildNumber(document, "SerialNumberOk");
    protocolOk = ChildNumber(document, "ProtocolOk");
    return true;
}

int KMessageApplicationPC2Sondrix_replyToRequestConnection::ReactToEvent(KConnectionToCorvel* link)
{
    // Garbage is no answer: it must not cost the link a protocol version.
    uint16_t serialNumberOk = 0;
    uint16_t protocolOk = 0;
    if (!ParseDocument(text_, serialNumberOk, protocolOk))
        return K_ROOT_ERROR_DETAILS(kErrorReactToEvent, "$document=\"malformed\"");
    // The numbers go on as read, including values other than 0 and 1; judging them is left to the
    // link.
    if (link->HandleReplyToRequestConnection(serialNumberOk, protocolOk) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
