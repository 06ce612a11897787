#ifndef KVALUE1D_H
#define KVALUE1D_H

#include "launcher/corvel/KValue.h"

// A plain number with its quality. Statements: "value", "quality" (doubles), "status",
// "timestamp".
class KValue1D : public KValue {
public:
    // No value yet: NoValue(), NoQuality().
    KValue1D();
    KValue1D(double value, double quality);

    int GetType() const override { return k1D; }
    std::unique_ptr<KValue> Clone() const override;
    int ReadFrom(std::string& text, int32_t timestamp) override;
    int WriteOn(std::ostream& out) const override;
    double GetValue() const override { return value_; }
    double GetQuality() const override { return quality_; }
    int AssignFrom(const KValue& other) override;

    using KValue::AssignTo;
    int AssignTo(KValue1D& target) const override;

private:
    double value_;
    double quality_;
};

#endif
