#ifndef KSYSTEMINFOTIMINGBOARD_H
#define KSYSTEMINFOTIMINGBOARD_H

#include "probe/core/KSystemInfo.h"

#include <string>

// The timing board (or controller-interface board) of a controller: its serial number, device
// id and the versions of its core and extension code ("major.minor" each).
//
// The software version is derived: setting either code version makes it
// "Core code v<core> extension code v<extension>". It is not carried on the wire; decoding sets
// both code versions and so rebuilds it.
//
// Body: serial number, device id, core code version, extension code version (four texts).
class KSystemInfoTimingBoard : public KSystemInfo {
    K_DECLARE_CLASS(KSystemInfoTimingBoard)

public:
    KSystemInfoTimingBoard();
    KSystemInfoTimingBoard(const KSystemInfoTimingBoard& other);
    KSystemInfoTimingBoard& operator=(const KSystemInfoTimingBoard& other);
    ~KSystemInfoTimingBoard() override = default;

    std::string GetSoftwareVersion() const override;
    std::ostream& Print(std::ostream& out) const override;

    void SetDeviceId(const std::string& deviceId) { deviceId_ = deviceId; }
    std::string GetDeviceId() const { return deviceId_; }
    void SetCoreCodeVersion(const std::string& version);
    std::string GetCoreCodeVersion() const { return coreCodeVersion_; }
    void SetExtensionCodeVersion(const std::string& version);
    std::string GetExtensionCodeVersion() const { return extensionCodeVersion_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

private:
    void DeriveSoftwareVersion();

    std::string deviceId_;
    std::string coreCodeVersion_;
    std::string extensionCodeVersion_;
};

#endif
