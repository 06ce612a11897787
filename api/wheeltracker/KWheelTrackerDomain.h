#ifndef KWHEELTRACKERDOMAIN_H
#define KWHEELTRACKERDOMAIN_H

#include "geometry/FltMatrix.h"
#include "geometry/VectorArray.h"

#include <cstddef>
#include <string>

class Frame;
class KArchive;
class KMessageReader;
class KMessageWriter;

// One zone of a wheel tracker's measuring volume: the space between two planes of constant x,
// each carrying a rectangle in y and z, seen through the transform "Tcmm2wt". The zone is
// kept as six bounding planes in the transformed system, one row (normal x, y, z, offset) per
// plane: a point p lies in the zone when every row applied to (p, 1) gives at least 0.
//
// The zone's input, its box, is a 2 x 5 matrix whose row r holds x_r, ya_r, yb_r, za_r, zb_r
// of the first (r = 0) and second x-plane. Its corners, P1 to P8, are
//     (x_0, ya_0, za_0) (x_0, yb_0, za_0) (x_0, yb_0, zb_0) (x_0, ya_0, zb_0)
//     (x_1, ya_1, za_1) (x_1, yb_1, za_1) (x_1, yb_1, zb_1) (x_1, ya_1, zb_1).
//
// Body: the plane matrix's rows and columns (u16 each), then its elements row by row as
// doubles; 196 bytes for a computed zone. The name and the corners do not travel.
//
// Not a registered class: zones travel only inside the wheel-tracker calibration.
class KWheelTrackerDomain {
public:
    static constexpr int kErrorReadObject = 71800;
    static constexpr int kErrorUnitTest = 71801;

    KWheelTrackerDomain() = default;
    virtual ~KWheelTrackerDomain() = default;

    virtual std::size_t GetBodyLength() const;
    // 0, or the writer's code when the body does not fit.
    virtual int Encode(KMessageWriter& writer) const;
    // 0, or the reader's code when the body is cut short or announces more elements than it
    // holds; the planes are then as they were.
    virtual int Decode(KMessageReader& reader);
    // Reads the box under the zone's name and the transform "Tcmm2wt", then computes the
    // mapping. 71800 when either is missing or not of its size (2 x 5, 4 x 4), or when the
    // mapping is refused.
    virtual int ReadObject(KArchive* archive);
    virtual FltMatrix GetPlanes() const;

    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }

    // The planes and corners of the box under the rigid transform T. The x-planes face each
    // other (their normals point into the zone for x_0 < x_1). Root 71800, nothing changed,
    // for a box that is not 2 x 5, a transform that is not 4 x 4, or x_0 = x_1, which bounds
    // no volume.
    int ComputeMapping(const FltMatrix& box, const Frame& T);

    // P1 to P8 in the transformed system, one per column; empty until computed.
    const VectorArray& GetCornerPoints() const { return corners_; }

private:
    FltMatrix planes_;
    std::string name_;
    VectorArray corners_;
};

#endif
