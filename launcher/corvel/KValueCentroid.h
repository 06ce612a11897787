#ifndef KVALUECENTROID_H
#define KVALUECENTROID_H

#include "launcher/corvel/KValue.h"

#include <cstdint>

// A centroid on a camera's sensor: its position with its quality, and the least and greatest
// intensity of its pixels. Statements: "value", "quality" (doubles), "minIntensity",
// "maxIntensity" (unsigned 16-bit; a missing one reads as 0), "status", "timestamp".
class KValueCentroid : public KValue {
public:
    // No value yet: NoValue(), NoQuality(), intensities 0.
    KValueCentroid();
    KValueCentroid(double value, double quality, uint16_t minIntensity, uint16_t maxIntensity);

    int GetType() const override { return kCentroid; }
    std::unique_ptr<KValue> Clone() const override;
    int ReadFrom(std::string& text, int32_t timestamp) override;
    int WriteOn(std::ostream& out) const override;
    double GetValue() const override { return value_; }
    double GetQuality() const override { return quality_; }
    int AssignFrom(const KValue& other) override;

    using KValue::AssignTo;
    int AssignTo(KValueCentroid& target) const override;

    uint16_t GetMinIntensity() const { return minIntensity_; }
    uint16_t GetMaxIntensity() const { return maxIntensity_; }

private:
    double value_;
    double quality_;
    uint16_t minIntensity_;
    uint16_t maxIntensity_;
};

#endif
