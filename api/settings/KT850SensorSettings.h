#ifndef KT850SENSORSETTINGS_H
#define KT850SENSORSETTINGS_H

#include "message/KMessage.h"

#include <cstdint>
#include <string>

// The acquisition settings of one sensor (lens) of a camera. The measuring driver applies
// them; the client API only keeps, copies, stores and sends them, so values change only by
// reading, decoding and copying, and none is range-checked.
//
// Body, 21 bytes little-endian: AutoWindowSelection u8, FirstPixelIndex u16, WindowSize u16,
// ExposureTime u32, MinIntensityFullWindow u16, MaxIntensityFullWindow u16,
// MaxIntensitySelectedWindow u16, MinPeakHeightSelectedWindow u16, MaxSecondPeakRatio float.
// The sensor index (its position in the camera) is neither stored nor sent.
class KT850SensorSettings : public KMessage {
    K_DECLARE_CLASS(KT850SensorSettings)

public:
    // Reading key i fails with 8400 + i, writing it with 8409 + i, in the order of the body.
    static constexpr int kErrorReadFirst = 8400;
    static constexpr int kErrorWriteFirst = 8409;

    // The name is not kept.
    explicit KT850SensorSettings(int32_t sensorIndex = 0, const std::string& name = std::string());
    KT850SensorSettings(const KT850SensorSettings& other);
    KT850SensorSettings& operator=(const KT850SensorSettings&) = delete;
    ~KT850SensorSettings() override = default;

    // All members, the sensor index included; null changes nothing.
    void CopyFrom(const KT850SensorSettings* other);

    int32_t GetSensorIndex() const { return sensorIndex_; }
    uint8_t GetAutoWindowSelection() const { return autoWindowSelection_; }
    uint16_t GetFirstPixelIndex() const { return firstPixelIndex_; }
    uint16_t GetWindowSize() const { return windowSize_; }
    uint32_t GetExposureTime() const { return exposureTime_; }
    uint16_t GetMinIntensityFullWindow() const { return minIntensityFullWindow_; }
    uint16_t GetMaxIntensityFullWindow() const { return maxIntensityFullWindow_; }
    uint16_t GetMaxIntensitySelectedWindow() const { return maxIntensitySelectedWindow_; }
    uint16_t GetMinPeakHeightSelectedWindow() const { return minPeakHeightSelectedWindow_; }
    float GetMaxSecondPeakRatio() const { return maxSecondPeakRatio_; }

    // The nine keys in body order; the first failing key stops with its code, the keys
    // before it taken over.
    int ReadObject(KArchive* archive) override;
    int WriteObject(KArchive* archive) override;

    static constexpr uint16_t kBodyLength = 21;
    uint16_t BodyLength() const override { return kBodyLength; }
    // 0, or the cursor's code when the body does not fit or is not all there.
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

private:
    int32_t sensorIndex_;
    uint8_t autoWindowSelection_ = 1;
    uint16_t firstPixelIndex_ = 0;
    uint16_t windowSize_ = 2046;
    uint32_t exposureTime_ = 0;
    uint16_t minIntensityFullWindow_ = 10;
    uint16_t maxIntensityFullWindow_ = 4086;
    uint16_t maxIntensitySelectedWindow_ = 3000;
    uint16_t minPeakHeightSelectedWindow_ = 500;
    float maxSecondPeakRatio_ = 0.5f;
};

#endif
