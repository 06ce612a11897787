#ifndef KSYSTEMINFOPROBE_H
#define KSYSTEMINFOPROBE_H

#include "probe/core/KSystemInfo.h"
#include "probe/core/KSystemInfoTimingBoard.h"

#include <cstdint>
#include <string>

// The probe process and the probe it serves: the process's own software version (the
// inherited one) and build date, its IP address, the probe's type, port, serial number,
// software version, tip and markers, and the timing board the probe is reached through.
//
// The probe meta communicator owns the record and fills it at each identification; the link
// to the application PC reads it through a pointer it does not own. The record never travels
// as a body and is never made by class number: it keeps KSystemInfo's class number (12),
// creation and body (the two base texts). Its own number, 423, keys only its log events.
//
// Setters store what they are given; nothing is checked.
class KSystemInfoProbe : public KSystemInfo {
public:
    static constexpr int kClassNumber = 423;

    // Probe types; any other value means no probe.
    static constexpr uint16_t kNimbar = 0;
    static constexpr uint16_t kBrevis = 1;
    static constexpr uint16_t kNoProbe = 2;
    // The tip number while no tip is known.
    static constexpr uint16_t kNoTip = 127;

    KSystemInfoProbe();
    KSystemInfoProbe(const KSystemInfoProbe& other);
    KSystemInfoProbe& operator=(const KSystemInfoProbe& other);
    ~KSystemInfoProbe() override;

    std::ostream& Print(std::ostream& out) const override;

    virtual std::string GetSoftwareBuildDate() const;
    virtual std::string GetIPAddress() const;
    virtual uint16_t GetProbeType() const;
    virtual uint16_t GetPortNumber() const;
    virtual std::string GetSerialNumber() const;
    virtual std::string GetProbeSoftwareVersion() const;
    virtual uint16_t GetTipNumber() const;
    virtual uint16_t GetNumberOfMarkers() const;
    virtual uint16_t GetMarkerOffset() const;
    virtual const KSystemInfoTimingBoard& GetSystemInfoTimingBoard() const;
    virtual void SetSoftwareBuildDate(const std::string& date);
    virtual void SetIPAddress(const std::string& address);
    virtual void SetProbeType(uint16_t type);
    virtual void SetPortNumber(uint16_t port);
    virtual void SetSerialNumber(const std::string& serialNumber);
    virtual void SetProbeSoftwareVersion(const std::string& version);
    virtual void SetTipNumber(uint16_t tip);
    virtual void SetNumberOfMarkers(uint16_t count);
    virtual void SetMarkerOffset(uint16_t offset);
    // Copies the record into the embedded one.
    virtual void SetSystemInfoTimingBoard(const KSystemInfoTimingBoard& timingBoard);

private:
    void CopyMembers(const KSystemInfoProbe& other);

    std::string softwareBuildDate_;
    std::string ipAddress_;
    uint16_t probeType_ = kNoProbe;
    uint16_t portNumber_ = 65535;
    std::string serialNumber_;
    std::string probeSoftwareVersion_;
    uint16_t tipNumber_ = kNoTip;
    uint16_t numberOfMarkers_ = 0;
    uint16_t markerOffset_ = 0;
    KSystemInfoTimingBoard timingBoard_;
};

#endif
