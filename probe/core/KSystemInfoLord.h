#ifndef KSYSTEMINFOLORD_H
#define KSYSTEMINFOLORD_H

#include "probe/core/KSystemInfo.h"

#include <string>

// A camera's frame grabber: its driver version (with a detail line) and its firmware version.
//
// Body: driver version, driver version detail, firmware version (three texts). The serial
// number and software version of the base are not carried: a decoded record keeps its own.
class KSystemInfoLord : public KSystemInfo {
    K_DECLARE_CLASS(KSystemInfoLord)

public:
    KSystemInfoLord();
    KSystemInfoLord(const KSystemInfoLord& other);
    KSystemInfoLord& operator=(const KSystemInfoLord& other);
    ~KSystemInfoLord() override = default;

    virtual std::string GetDriverVersion() const;
    virtual std::string GetDriverVersionDetail() const;
    virtual std::string GetFirmwareVersion() const;
    virtual void SetDriverVersionDetail(const std::string& detail);
    virtual void SetDriverVersion(const std::string& version);
    virtual void SetFirmwareVersion(const std::string& version);

    std::ostream& Print(std::ostream& out) const override;

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

private:
    std::string driverVersion_;
    std::string driverVersionDetail_;
    std::string firmwareVersion_;
};

#endif
