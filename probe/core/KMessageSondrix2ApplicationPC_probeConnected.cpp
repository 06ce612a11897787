/*
 * Turns the probe's system information into an XML text and sends it to the application PC. The
 * document is built once, during construction, so the message is a snapshot: later changes to the
 * system information do not reach it. GenerateEvent then sends that text over the link's command
 * connection.
 */
#include "probe/core/KMessageSondrix2ApplicationPC_probeConnected.h"

#include "archive/KXmlDocument.h"
#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"
#include "probe/core/KSystemInfoProbe.h"

K_IMPLEMENT_CLASS(KMessageSondrix2ApplicationPC_probeConnected, 435, KMessageString)

namespace {

const KErrorRegistrar kErrors[] = {
    {43500, "KMessageSondrix2ApplicationPC_probeConnected::GenerateEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_PROBECONNECTED_GENERATEEVENT)", 0},
};

}

// Does not delegate, as there is no probe to describe, and therefore logs its own construction.
KMessageSondrix2ApplicationPC_probeConnected::KMessageSondrix2ApplicationPC_probeConnected()
    : KMessageString(0)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

// BuildDocument runs before the base class is constructed, which works because it is static and
// uses only its arguments.
KMessageSondrix2ApplicationPC_probeConnected::KMessageSondrix2ApplicationPC_probeConnected(
    const KSystemInfoProbe& probe, uint16_t protocolVersion, uint16_t replyTo)
    : KMessageString(BuildDocument(probe, protocolVersion), replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageSondrix2ApplicationPC_probeConnected::~KMessageSondrix2ApplicationPC_probeConnected()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

std::string KMessageSondrix2ApplicationPC_probeConnected::BuildDocument(const KSystemInfoProbe& probe,
                                                                        uint16_t protocolVersion)
{
    KXmlDocument document;
    // The root element has to come first, since the child elements below are added to it.
    document.AddElem("Probe");
    document.AddChildElem("ProtocolVersion", std::to_string(protocolVersion));
    document.AddChildElem("SoftwareBuildDate", probe.GetSoftwareBuildDate());
    document.AddChildElem("IPAddress", probe.GetIPAddress());
    document.AddChildElem("ProbeType", std::to_string(probe.GetProbeType()));
    document.AddChildElem("PortNumber", std::to_string(probe.GetPortNumber()));
    document.AddChildElem("SerialNumber", probe.GetSerialNumber());
    // Two different versions follow: this one is the probe's own, the next comes from
    // GetSoftwareVersion and goes out as SondrixSoftwareVersion.
    document.AddChildElem("ProbeSoftwareVersion", probe.GetProbeSoftwareVersion());
    document.AddChildElem("SondrixSoftwareVersion", probe.GetSoftwareVersion());
    // Numbers become plain decimal text, so tip number 12 is sent as "12".
    document.AddChildElem("TipNumber", std::to_string(probe.GetTipNumber()));
    document.AddChildElem("NumberOfMarkers", std::to_string(probe.GetNumberOfMarkers()));
    document.AddChildElem("MarkerOffset", std::to_string(probe.GetMarkerOffset()));
    return document.GetDoc();
}

int KMessageSondrix2ApplicationPC_probeConnected::GenerateEvent(KConnectionToCorvel* link)
{
    return link->SendOnCommandConnection(this, kErrorGenerateEvent);
}
