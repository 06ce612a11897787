#ifndef KMESSAGESONDRIX2APPLICATIONPC_PROBECONNECTED_H
#define KMESSAGESONDRIX2APPLICATIONPC_PROBECONNECTED_H

#include "message/KMessageString.h"

#include <cstdint>
#include <string>

class KSystemInfoProbe;

// The probe process describes itself and the probe that has connected. The text is an XML
// document "Probe" with, in this order, ProtocolVersion, SoftwareBuildDate, IPAddress,
// ProbeType, PortNumber, SerialNumber, ProbeSoftwareVersion, SondrixSoftwareVersion,
// TipNumber, NumberOfMarkers and MarkerOffset; numbers in unsigned decimal.
class KMessageSondrix2ApplicationPC_probeConnected : public KMessageString {
    K_DECLARE_CLASS(KMessageSondrix2ApplicationPC_probeConnected)

public:
    static constexpr int kErrorGenerateEvent = 43500;

    KMessageSondrix2ApplicationPC_probeConnected();
    KMessageSondrix2ApplicationPC_probeConnected(const KSystemInfoProbe& probe, uint16_t protocolVersion,
                                                 uint16_t replyTo);
    ~KMessageSondrix2ApplicationPC_probeConnected() override;

    static std::string BuildDocument(const KSystemInfoProbe& probe, uint16_t protocolVersion);

    // Sends the message on the link's command connection; 0 or 43500.
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;
};

#endif
