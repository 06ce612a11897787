#ifndef KVALUETIME_H
#define KVALUETIME_H

#include "launcher/corvel/KValue.h"

#include <array>
#include <cstdint>

// A time as the server sends it: 8 value bytes and 8 quality bytes, copied, coded and written
// as they are and never read as numbers. Statements: "value", "quality" (arrays of 8
// characters), "status", "timestamp". Its value and quality as numbers are 0.
class KValueTime : public KValue {
public:
    using Bytes = std::array<uint8_t, 8>;

    // All 16 bytes 0.
    KValueTime();
    KValueTime(const Bytes& value, const Bytes& quality);

    int GetType() const override { return kTime; }
    std::unique_ptr<KValue> Clone() const override;
    int ReadFrom(std::string& text, int32_t timestamp) override;
    int WriteOn(std::ostream& out) const override;
    double GetValue() const override { return 0.0; }
    double GetQuality() const override { return 0.0; }
    int AssignFrom(const KValue& other) override;

    using KValue::AssignTo;
    int AssignTo(KValueTime& target) const override;

    const Bytes& GetValueBytes() const { return value_; }
    const Bytes& GetQualityBytes() const { return quality_; }

private:
    Bytes value_;
    Bytes quality_;
};

#endif
