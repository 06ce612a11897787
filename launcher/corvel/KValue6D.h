#ifndef KVALUE6D_H
#define KVALUE6D_H

#include "geometry/Frame.h"
#include "launcher/corvel/KValue.h"

// A pose with its quality; its value as a number is the length of the translation.
// Statements: "value" (a 4 x 4 matrix), "quality", "status", "timestamp". "value" must be
// 4 x 4 (else 107801), with 0, 0, 0 before the last element of its last row and a rotation
// block whose determinant is within 0.1 of 1 (else 107802); the block is then replaced by
// its nearest rotation where there is one.
class KValue6D : public KValue {
public:
    // No value yet: the identity, NoQuality().
    KValue6D();
    KValue6D(const Frame& frame, double quality);

    int GetType() const override { return k6D; }
    std::unique_ptr<KValue> Clone() const override;
    int ReadFrom(std::string& text, int32_t timestamp) override;
    int WriteOn(std::ostream& out) const override;
    double GetValue() const override;
    double GetQuality() const override { return quality_; }
    int AssignFrom(const KValue& other) override;

    using KValue::AssignTo;
    int AssignTo(KValue6D& target) const override;

    const Frame& GetFrame() const { return frame_; }

private:
    Frame frame_;
    double quality_;
};

#endif
