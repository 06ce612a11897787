#ifndef KVALUE3D_H
#define KVALUE3D_H

#include "geometry/Vector.h"
#include "launcher/corvel/KValue.h"

// A point (weight 1) or a direction (weight 0) with its quality; its value as a number is
// the length of x, y, z. Statements: "value" (a 4 x 1 matrix), "quality", "status",
// "timestamp". "value" is read from 3 rows (a point) or 4 (a weight of 0 gives a direction,
// any other divides x, y, z by it), one column; other sizes are refused with 107701.
class KValue3D : public KValue {
public:
    // No value yet: (NoValue(), NoValue(), NoValue(), 1), NoQuality().
    KValue3D();
    KValue3D(const Vector& point, double quality);

    int GetType() const override { return k3D; }
    std::unique_ptr<KValue> Clone() const override;
    int ReadFrom(std::string& text, int32_t timestamp) override;
    int WriteOn(std::ostream& out) const override;
    double GetValue() const override;
    double GetQuality() const override { return quality_; }
    int AssignFrom(const KValue& other) override;

    using KValue::AssignTo;
    int AssignTo(KValue3D& target) const override;

    const Vector& GetPoint() const { return point_; }

private:
    Vector point_;
    double quality_;
};

#endif
