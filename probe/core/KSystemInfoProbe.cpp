/*
 * Holds one record about the probe process and its probe, filled field by field through setters
 * and read back through getters or printed as a text block. The process's own software version
 * sits in the base, while the probe's version, serial number and the timing board record are kept
 * here as separate values. Copy construction and assignment both let the base copy its part first
 * and then run CopyMembers for the rest.
 */
#include "probe/core/KSystemInfoProbe.h"

#include "log/KLogEvents.h"

#include <ostream>

// The four texts start as kUndefined; the numbers take the header's initial values, so a fresh
// record says no probe, port 65535, tip 127 and zero markers.
KSystemInfoProbe::KSystemInfoProbe()
    : softwareBuildDate_(kUndefined), ipAddress_(kUndefined), serialNumber_(kUndefined),
      probeSoftwareVersion_(kUndefined)
{
    LogConstruction(kClassNumber);
}

KSystemInfoProbe::KSystemInfoProbe(const KSystemInfoProbe& other)
    : KSystemInfo(other)
{
    CopyMembers(other);
    K_LOG_CONSTRUCTION(kClassNumber, "KSystemInfoProbe");
}

KSystemInfoProbe& KSystemInfoProbe::operator=(const KSystemInfoProbe& other)
{
    KSystemInfo::operator=(other);
    CopyMembers(other);
    return *this;
}

KSystemInfoProbe::~KSystemInfoProbe()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

// Copies what this class adds, reading through the virtual getters of the source, so an override
// there decides what arrives. A new field must be added here, or copies silently keep their own
// value.
void KSystemInfoProbe::CopyMembers(const KSystemInfoProbe& other)
{
    softwareBuildDate_ = other.GetSoftwareBuildDate();
    ipAddress_ = other.GetIPAddress();
    probeType_ = other.GetProbeType();
    portNumber_ = other.GetPortNumber();
    serialNumber_ = other.GetSerialNumber();
    probeSoftwareVersion_ = other.GetProbeSoftwareVersion();
    tipNumber_ = other.GetTipNumber();
    numberOfMarkers_ = other.GetNumberOfMarkers();
    markerOffset_ = other.GetMarkerOffset();
    timingBoard_ = other.GetSystemInfoTimingBoard();
}

std::ostream& KSystemInfoProbe::Print(std::ostream& out) const
{
    out << "SONDRIX SYSTEM INFORMATION: \n";
    out << "  Software version:       " << GetSoftwareVersion() << '\n';
    out << "                          built " << softwareBuildDate_ << '\n';
    out << "  IP address:             " << ipAddress_ << '\n';
    out << '\n';
    // The board's section ends with its own empty line, so none is added after it.
    timingBoard_.Print(out);
    out << "CONNECTED PPROBE SYSTEM INFORMATION:\n";
    out << "Serial Number:             " << serialNumber_ << '\n';
    out << "Embedded Software Version: " << probeSoftwareVersion_ << '\n';
    out << "Number of leds             " << numberOfMarkers_ << '\n';
    // Type 0 prints "Nimbar", 1 "Brevis Probe", and anything else, such as 2 or 7, "No Probe".
    out << "Probe type:                "
        << (probeType_ == kNimbar ? "Nimbar" : probeType_ == kBrevis ? "Brevis Probe" : "No Probe") << '\n';
    out << "Port number                " << portNumber_ << '\n';
    out << "Probe Tip Number:          ";
    // Tip 127 prints as "No Tip", while tip 3 prints as "3".
    if (tipNumber_ == kNoTip)
        out << "No Tip";
    else
        out << tipNumber_;
    out << '\n';
    return out;
}

std::string KSystemInfoProbe::GetSoftwareBuildDate() const
{
    return softwareBuildDate_;
}

std::string KSystemInfoProbe::GetIPAddress() const
{
    return ipAddress_;
}

uint16_t KSystemInfoProbe::GetProbeType() const
{
    return probeType_;
}

uint16_t KSystemInfoProbe::GetPortNumber() const
{
    return portNumber_;
}

std::string KSystemInfoProbe::GetSerialNumber() const
{
    return serialNumber_;
}

std::string KSystemInfoProbe::GetProbeSoftwareVersion() const
{
    return probeSoftwareVersion_;
}

uint16_t KSystemInfoProbe::GetTipNumber() const
{
    return tipNumber_;
}

uint16_t KSystemInfoProbe::GetNumberOfMarkers() const
{
    return numberOfMarkers_;
}

uint16_t KSystemInfoProbe::GetMarkerOffset() const
{
    return markerOffset_;
}

// Refers to the embedded record, so it is valid only as long as this object lives and shows later
// changes; copy it to keep a snapshot.
const KSystemInfoTimingBoard& KSystemInfoProbe::GetSystemInfoTimingBoard() const
{
    return timingBoard_;
}

void KSystemInfoProbe::SetSoftwareBuildDate(const std::string& date)
{
    softwareBuildDate_ = date;
}

void KSystemInfoProbe::SetIPAddress(const std::string& address)
{
    ipAddress_ = address;
}

// Changes the type alone: setting kNoProbe leaves serial number, tip and markers as they were
// until their own setters run.
void KSystemInfoProbe::SetProbeType(uint16_t type)
{
    probeType_ = type;
}

void KSystemInfoProbe::SetPortNumber(uint16_t port)
{
    portNumber_ = port;
}

void KSystemInfoProbe::SetSerialNumber(const std::string& serialNumber)
{
    serialNumber_ = serialNumber;
}

void KSystemInfoProbe::SetProbeSoftwareVersion(const std::string& version)
{
    probeSoftwareVersion_ = version;
}

void KSystemInfoProbe::SetTipNumber(uint16_t tip)
{
    tipNumber_ = tip;
}

void KSystemInfoProbe::SetNumberOfMarkers(uint16_t count)
{
    numberOfMarkers_ = count;
}

void KSystemInfoProbe::SetMarkerOffset(uint16_t offset)
{
    markerOffset_ = offset;
}

void KSystemInfoProbe::SetSystemInfoTimingBoard(const KSystemInfoTimingBoard& timingBoard)
{
    timingBoard_ = timingBoard;
}
