#ifndef KT850CYCLESETTINGS_H
#define KT850CYCLESETTINGS_H

#include "message/KMessage.h"

#include <array>
#include <cstdint>
#include <memory>

class KControllerInterfaceSettings;
class KDataExchangeMode;

// The settings of one measurement cycle: the data the application asks for (requested-data
// flags), exposure and cycle timing, measure mode, intensity and voltage targets, marker pulses
// per strober port, how cycle data travel (data-exchange mode) and, optionally, the settings of
// the controller's interface board.
//
// Requested-data flags: 0x01 pixel windows, 0x02 the second pixel mode, 0x04 centroids,
// 0x08 camera temperatures, 0x10 marker positions (XYZ), 0x20 the probe pose (6D).
// Data-exchange mode codes: 1 StreamAll, 2 StreamLatest, 4 BufferedLinear, 8 BufferedRing.
//
// The record owns its data-exchange mode and its interface-board settings. The board settings
// are always of a class derived from KControllerInterfaceSettings: an archive or a body that
// names another class is refused, so that no other object is ever used in their place.
//
// Body, little-endian: flags u16, time-interpolation mode u16, time-interpolation offset s32,
// exposure period u32, exposure active interval u32, cycle period u32, measure mode u8,
// target peak intensity u16, voltage u8, reserved u32, use time stamp u16, pulses of ports 0
// to 4 (5 x u16), get all cycles at next call u16, the data-exchange mode's 4 bytes, then the
// class number of the board settings (u16, 0 for none) followed by their own body.
class KT850CycleSettings : public KMessage {
    K_DECLARE_CLASS(KT850CycleSettings)

public:
    static constexpr int kErrorReadThingsToObserve = 8300;
    static constexpr int kErrorReadDataExchangeMode = 8326;
    static constexpr int kErrorWriteDataExchangeMode = 8327;
    static constexpr int kErrorReadControllerInterfaceSettings = 8328;
    static constexpr int kErrorWriteControllerInterfaceSettings = 8329;
    static constexpr int kErrorDecode = 8330;
    static constexpr int kErrorDecodeControllerInterfaceSettings = 8331;
    static constexpr int kErrorEncode = 8332;

    static constexpr int kPorts = 5;

    KT850CycleSettings();
    KT850CycleSettings(const KT850CycleSettings& other);
    KT850CycleSettings& operator=(const KT850CycleSettings&) = delete;
    ~KT850CycleSettings() override;

    // Every member, the reserved word included; the board settings are cloned, or dropped when
    // the source has none. Null or this record itself changes nothing.
    void CopyFrom(const KT850CycleSettings* other);
    void Copy(const KAnyObject* source) override;

    uint16_t GetRequestedData() const { return requestedData_; }
    void SetRequestedData(uint16_t flags) { requestedData_ = flags; }
    uint32_t GetExposurePeriod() const { return exposurePeriod_; }
    void SetExposurePeriod(uint32_t value) { exposurePeriod_ = value; }
    uint32_t GetExposureActiveInterval() const { return exposureActiveInterval_; }
    void SetExposureActiveInterval(uint32_t value) { exposureActiveInterval_ = value; }
    uint32_t GetCyclePeriod() const { return cyclePeriod_; }
    void SetCyclePeriod(uint32_t value) { cyclePeriod_ = value; }
    uint8_t GetMeasureMode() const { return measureMode_; }
    void SetMeasureMode(uint8_t value) { measureMode_ = value; }
    uint16_t GetTimeInterpolationMode() const { return timeInterpolationMode_; }
    void SetTimeInterpolationMode(uint16_t value) { timeInterpolationMode_ = value; }
    int32_t GetTimeInterpolationOffset() const { return timeInterpolationOffset_; }
    void SetTimeInterpolationOffset(int32_t value) { timeInterpolationOffset_ = value; }
    uint16_t GetTargetPeakIntensity() const { return targetPeakIntensity_; }
    void SetTargetPeakIntensity(uint16_t value) { targetPeakIntensity_ = value; }
    uint8_t GetVoltage() const { return voltage_; }
    void SetVoltage(uint8_t value) { voltage_ = value; }
    uint16_t GetUseTimeStamp() const { return useTimeStamp_; }
    void SetUseTimeStamp(uint16_t value) { useTimeStamp_ = value; }
    uint16_t GetGetAllCyclesAtNextCall() const { return getAllCyclesAtNextCall_; }
    void SetGetAllCyclesAtNextCall(uint16_t value) { getAllCyclesAtNextCall_ = value; }
    // What the measuring driver makes of it is its own affair; the record only carries it.
    uint32_t GetReserved() const { return reserved_; }
    void SetReserved(uint32_t value) { reserved_ = value; }

    // Ports 0 to 4; any index above 4 addresses port 4.
    uint16_t GetPulsesToSendToStroberPort(unsigned int port) const;
    void SetPulsesToSendToStroberPort(unsigned int port, uint16_t pulses);
    // The markers, and exposures, of one cycle: the sum of the five pulse counts.
    uint32_t GetNumberOfMarkers() const;

    // The code of the first flag set (StreamAll, StreamLatest, BufferedLinear, BufferedRing),
    // 1 when none is. Setting 1, 2, 4 or 8 makes that mode the only one; other values change
    // nothing.
    int GetDataExchangeMode() const;
    void SetDataExchangeMode(int code);

    // The board settings, or null.
    KControllerInterfaceSettings* GetControllerInterfaceSettings() const { return controllerInterfaceSettings_.get(); }

    // The settings-file form: "ThingsToObserve" (a KThingsToObserve), the scalar keys,
    // "PulsesToSendToStroberPort" (5 USHORT), "GetAllCyclesAtNextCall", "DataExchangeMode" (a
    // KDataExchangeMode) and, only when there are board settings, "ControllerInterfaceSettings"
    // (an object of their own class). Reading replaces GetAllCyclesAtNextCall by 0 in
    // StreamAll and by 1 otherwise; a file without board settings reads as none. The first
    // failing key stops with its code, the members read before it changed.
    int ReadObject(KArchive* archive) override;
    int WriteObject(KArchive* archive) override;

    uint16_t BodyLength() const override;
    // 8332 over the writer's entry when the body does not fit.
    int Encode(KMessageWriter& writer) const override;
    // A class number of 0 keeps the board settings held before; another replaces them once
    // its body has been read. 8330 over the reader's entry for a body cut short (nothing
    // changes when the fixed fields are not all there); 8331 as the root for a class number
    // that names no board settings.
    int Decode(KMessageReader& reader) override;

private:
    int ReadControllerInterfaceSettings(KArchive* archive);

    uint16_t requestedData_ = 0x10;
    uint32_t exposurePeriod_ = 1100;
    uint32_t exposureActiveInterval_ = 800;
    uint32_t reserved_ = 0;
    uint32_t cyclePeriod_ = 66666;
    uint8_t measureMode_ = 4;
    uint16_t timeInterpolationMode_ = 1;
    int32_t timeInterpolationOffset_ = 0;
    uint16_t targetPeakIntensity_ = 2000;
    uint8_t voltage_ = 150;
    std::array<uint16_t, kPorts> pulsesToSendToStroberPort_ = {};
    uint16_t useTimeStamp_ = 0;
    uint16_t getAllCyclesAtNextCall_ = 1;
    std::unique_ptr<KDataExchangeMode> dataExchangeMode_;
    std::unique_ptr<KControllerInterfaceSettings> controllerInterfaceSettings_;
};

#endif
