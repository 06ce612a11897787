#ifndef KT850EXPOSURECENTROID_H
#define KT850EXPOSURECENTROID_H

#include "api/data/KOperation.h"
#include "message/KMessage.h"
#include "message/KMessageReader.h"

#include <memory>

// What one camera measured of one marker's exposure: per lens (0, 1, 2) the centroid and its
// standard deviation, the intensities, the error code the driver reported (0 when the lens
// saw the marker) and a visible byte.
//
// Body (50 bytes): u16 cycle number, u16 exposure number, u32 time stamp, then per lens
// u16 error code, u16 maximum intensity, u16 minimum intensity, float centroid, float
// centroid standard deviation. The exposure period, the visible bytes and the times of
// measurement travel in no body; a decoded exposure keeps what it held.
//
// A new exposure has time stamp 0xFFFFFFFF and every other field 0. A lens index outside
// 0 to 2 starts the error tree with 7400: its getters then answer 0 and its setters change
// nothing.
class KT850ExposureCentroid final : public KMessage {
    K_DECLARE_CLASS(KT850ExposureCentroid)

public:
    static const int kLenses = 3;
    static const uint16_t kBodyLength = 50;

    explicit KT850ExposureCentroid(std::unique_ptr<KOperation> operation = nullptr);

    float GetCentroid(int lens) const;
    void SetCentroid(int lens, float value);
    float GetCentroidStdDev(int lens) const;
    void SetCentroidStdDev(int lens, float value);
    uint8_t GetCentroidVisible(int lens) const;
    void SetCentroidVisible(int lens, uint8_t value);
    uint32_t GetTimeOfMeasurement(int lens) const;
    void SetTimeOfMeasurement(int lens, uint32_t value);
    uint16_t GetLastError(int lens) const;
    void SetLastError(int lens, uint16_t value);
    uint16_t GetMaxIntensity(int lens) const;
    void SetMaxIntensity(int lens, uint16_t value);
    uint16_t GetMinIntensity(int lens) const;
    void SetMinIntensity(int lens, uint16_t value);
    // 1 exactly when the lens's error code is 0, whatever its visible byte holds.
    int IsVisible(int lens) const;

    uint32_t GetTimeStamp() const { return timeStamp_; }
    void SetTimeStamp(uint32_t value) { timeStamp_ = value; }
    uint32_t GetExposurePeriod() const { return exposurePeriod_; }
    void SetExposurePeriod(uint32_t value) { exposurePeriod_ = value; }
    uint16_t GetCycleNumber() const { return cycleNumber_; }
    void SetCycleNumber(uint16_t value) { cycleNumber_ = value; }
    uint16_t GetExposureNumber() const { return exposureNumber_; }
    void SetExposureNumber(uint16_t value) { exposureNumber_ = value; }

    uint16_t BodyLength() const override { return kBodyLength; }
    int Encode(KMessageWriter& writer) const override;
    // A short body changes nothing.
    int Decode(KMessageReader& reader) override;
    // The same from the exposure's body taken already.
    void DecodeRecord(const KMessageRecord<kBodyLength>& record);

    // Clears the three error codes, runs the operation and, when it reports a change,
    // notifies the observers; 0, 7415 without an operation, 7413 when the operation or the
    // notification fails.
    virtual int DoOperation();
    // Runs DoOperation; 0 or 7414.
    int Update(KAnyObject* subject) override;

private:
    struct Lens {
        float centroid = 0.0f;
        float centroidStdDev = 0.0f;
        uint32_t timeOfMeasurement = 0;
        uint16_t errorCode = 0;
        uint16_t maxIntensity = 0;
        uint16_t minIntensity = 0;
        uint8_t visible = 0;
    };

    // The lens, or null with 7400 reported.
    const Lens* At(int lens) const;

    template <class T>
    T Field(int lens, T Lens::*field) const
    {
        const Lens* l = At(lens);
        return l != nullptr ? l->*field : T();
    }

    template <class T>
    void SetField(int lens, T Lens::*field, T value)
    {
        if (At(lens) != nullptr)
            lenses_[lens].*field = value;
    }

    uint16_t cycleNumber_ = 0;
    uint16_t exposureNumber_ = 0;
    uint32_t exposurePeriod_ = 0;
    uint32_t timeStamp_ = 0xFFFFFFFF;
    Lens lenses_[kLenses];
    std::unique_ptr<KOperation> operation_;
};

#endif
