// The XML documents between the probe process and the application PC. The PC's reply to the
// connection request is parsed by its lenient rules; the documents the probe process builds
// from what the probe reports (its serial number, versions, numbers) must read back, as the PC
// reads them, to the very values they were built from.
//
// Input: a byte choosing the document, then
//   0: the PC's reply, as text;
//   1: the connection request: a 16-bit protocol version, then the serial number;
//   2: the probe-connected report: six 16-bit numbers (protocol version, probe type, port,
//      tip, markers, marker offset), then five texts separated by NUL bytes (build date, IP
//      address, serial number, probe software version, process software version).
// A document cannot hold a NUL, so the texts never do.

#include "archive/KXmlDocument.h"
#include "fuzz_support.h"
#include "probe/core/KMessageApplicationPC2Sondrix_replyToRequestConnection.h"
#include "probe/core/KMessageSondrix2ApplicationPC_probeConnected.h"
#include "probe/core/KMessageSondrix2ApplicationPC_requestConnection.h"
#include "probe/core/KSystemInfoProbe.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Reply = KMessageApplicationPC2Sondrix_replyToRequestConnection;

// A parsed reply is what the same document, saved again, parses to; and the reply the probe
// process would build from those flags parses to them.
void ParseReply(const std::string& text)
{
    uint16_t serialNumberOk = 0;
    uint16_t protocolOk = 0;
    if (!Reply::ParseDocument(text, serialNumberOk, protocolOk))
        return;
    KXmlDocument document;
    fuzz::Check(document.SetDoc(text), "a reply parsed is no document");
    uint16_t serialAgain = 0;
    uint16_t protocolAgain = 0;
    fuzz::Check(Reply::ParseDocument(document.GetDoc(), serialAgain, protocolAgain), "a reply saved again does not parse");
    fuzz::Check(serialAgain == serialNumberOk && protocolAgain == protocolOk, "a reply saved again says otherwise");

    fuzz::Check(Reply::ParseDocument(Reply::BuildDocument(serialNumberOk, protocolOk), serialAgain, protocolAgain)
                    && serialAgain == serialNumberOk && protocolAgain == protocolOk,
                "a built reply does not parse to its flags");
}

uint16_t Word(const uint8_t*& at, const uint8_t* end)
{
    uint16_t value = 0;
    if (end - at >= 2) {
        value = static_cast<uint16_t>(at[0] | at[1] << 8);
        at += 2;
    }
    return value;
}

std::vector<std::string> Texts(const uint8_t* at, const uint8_t* end, std::size_t count)
{
    std::vector<std::string> texts(count);
    std::size_t i = 0;
    for (; at < end && i < count; ++at) {
        if (*at == 0)
            ++i;
        else
            texts[i] += static_cast<char>(*at);
    }
    return texts;
}

// The children of the document's one element, in order, hold the texts given.
void CheckChildren(const std::string& text, const char* root, const std::vector<std::pair<const char*, std::string>>& children)
{
    KXmlDocument document;
    fuzz::Check(document.SetDoc(text), "a built document does not read");
    fuzz::Check(document.FindElem(root), "a built document lost its element");
    for (const auto& child : children) {
        fuzz::Check(document.FindChildElem(child.first), "a built document lost a child");
        fuzz::Check(document.GetChildData() == child.second, "a built document reads back another value");
    }
}

void ConnectionRequest(const uint8_t* at, const uint8_t* end)
{
    const uint16_t version = Word(at, end);
    const std::string serialNumber = Texts(at, end, 1)[0];
    const std::string built = KMessageSondrix2ApplicationPC_requestConnection::BuildDocument(version, serialNumber);
    // Two elements side by side: read each as the child of one around them.
    CheckChildren("<Request>" + built + "</Request>", "Request",
                  {{"SerialNumber", serialNumber}, {"ProtocolVersion", std::to_string(version)}});
}

void ProbeConnected(const uint8_t* at, const uint8_t* end)
{
    uint16_t numbers[6];
    for (uint16_t& n : numbers)
        n = Word(at, end);
    const std::vector<std::string> texts = Texts(at, end, 5);
    KSystemInfoProbe probe;
    probe.SetProbeType(numbers[1]);
    probe.SetPortNumber(numbers[2]);
    probe.SetTipNumber(numbers[3]);
    probe.SetNumberOfMarkers(numbers[4]);
    probe.SetMarkerOffset(numbers[5]);
    probe.SetSoftwareBuildDate(texts[0]);
    probe.SetIPAddress(texts[1]);
    probe.SetSerialNumber(texts[2]);
    probe.SetProbeSoftwareVersion(texts[3]);
    probe.SetSoftwareVersion(texts[4]);
    CheckChildren(KMessageSondrix2ApplicationPC_probeConnected::BuildDocument(probe, numbers[0]), "Probe",
                  {{"ProtocolVersion", std::to_string(numbers[0])},
                   {"SoftwareBuildDate", texts[0]},
                   {"IPAddress", texts[1]},
                   {"ProbeType", std::to_string(numbers[1])},
                   {"PortNumber", std::to_string(numbers[2])},
                   {"SerialNumber", texts[2]},
                   {"ProbeSoftwareVersion", texts[3]},
                   {"SondrixSoftwareVersion", texts[4]},
                   {"TipNumber", std::to_string(numbers[3])},
                   {"NumberOfMarkers", std::to_string(numbers[4])},
                   {"MarkerOffset", std::to_string(numbers[5])}});
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const uint8_t* end = data + size;
    switch (data[0] % 3) {
    case 0: ParseReply(std::string(reinterpret_cast<const char*>(data + 1), size - 1)); break;
    case 1: ConnectionRequest(data + 1, end); break;
    case 2: ProbeConnected(data + 1, end); break;
    }
    return 0;
}
