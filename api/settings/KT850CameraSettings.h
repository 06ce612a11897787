#ifndef KT850CAMERASETTINGS_H
#define KT850CAMERASETTINGS_H

#include "api/settings/KT850SensorSettings.h"
#include "message/KMessage.h"

#include <array>
#include <cstdint>
#include <string>

// The settings of one camera: four digital I/O bits, temperature compensation on or off, and
// one sensor settings record per lens. The three sensor records live as long as the camera
// settings and are only ever overwritten.
//
// Body, 65 bytes: DigitalIO u8, TemperatureCompensation u8, then the 21-byte bodies of
// sensors 0, 1 and 2.
//
// Settings-file form: "TemperatureCompensation" (UCHAR), "DigitalIO" (four cells, cell i
// holding bit i) and "SensorSettings" (an array of the three sensors' objects).
class KT850CameraSettings : public KMessage {
    K_DECLARE_CLASS(KT850CameraSettings)

public:
    static constexpr int kErrorEncode = 8500;
    static constexpr int kErrorDecode = 8501;
    static constexpr int kErrorReadSensorSettings = 8502;
    static constexpr int kErrorWriteSensorSettings = 8503;
    static constexpr int kErrorReadDigitalIO = 8504;
    static constexpr int kErrorWriteDigitalIO = 8505;
    static constexpr int kErrorReadTemperatureCompensation = 8506;
    static constexpr int kErrorWriteTemperatureCompensation = 8507;

    static constexpr int kSensors = 3;

    // The name, handed to the sensors, is kept by neither.
    explicit KT850CameraSettings(const std::string& name = std::string());
    KT850CameraSettings(const KT850CameraSettings& other);
    KT850CameraSettings& operator=(const KT850CameraSettings&) = delete;
    ~KT850CameraSettings() override = default;

    // Both bytes, and each sensor from the source's sensor at the same position; null or this
    // record itself changes nothing.
    void CopyFrom(const KT850CameraSettings* other);

    // Sensor 0, 1 or 2; any higher index gives sensor 2.
    KT850SensorSettings* GetSensorSettings(unsigned int index);
    const KT850SensorSettings* GetSensorSettings(unsigned int index) const;
    uint8_t GetDigitalIO() const { return digitalIO_; }
    uint8_t GetTemperatureCompensation() const { return temperatureCompensation_; }

    // The first failing step stops with its code, the steps before it taken over.
    int ReadObject(KArchive* archive) override;
    int WriteObject(KArchive* archive) override;

    static constexpr uint16_t kBodyLength = 2 + kSensors * KT850SensorSettings::kBodyLength;
    uint16_t BodyLength() const override { return kBodyLength; }
    // 8500 / 8501 over the cursor's entry when the body does not fit or is cut short.
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

private:
    uint8_t digitalIO_ = 0;
    uint8_t temperatureCompensation_ = 0;
    std::array<KT850SensorSettings, kSensors> sensors_;
};

#endif
