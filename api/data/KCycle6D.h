#ifndef KCYCLE6D_H
#define KCYCLE6D_H

#include "api/data/KCycleData.h"
#include "geometry/FltMatrix.h"

// The probe's pose for one cycle: a 4 x 4 homogeneous transform relative to the camera
// (rotation in rows and columns 0 to 2, translation in column 3, row 3 = 0, 0, 0, 1) and the
// field-of-view zone reported with it.
//
// Until the first decode the pose is the identity rotation with the translation -99999.0 in
// all three coordinates: no pose measured yet.
//
// Body (100 bytes): u16 cycle number, u16 zone, then rows 0 to 2 of the pose as 12 doubles,
// row by row (r00 r01 r02 tx r10 ... r22 tz). Row 3 is never sent.
class KCycle6D final : public KCycleData {
    K_DECLARE_CLASS(KCycle6D)

public:
    explicit KCycle6D(std::unique_ptr<KOperation> operation = nullptr);

    const FltMatrix& GetPose() const { return pose_; }
    uint16_t GetFieldOfViewZone() const { return zone_; }

    // "KCycle6D: inside zone " and the zone on standard output, then the pose in the matrix
    // text notation on the given stream.
    void Print(std::ostream& out) const override;

    static const uint16_t kBodyLength = 100;

    uint16_t BodyLength() const override { return kBodyLength; }
    int Encode(KMessageWriter& writer) const override;
    // Writes into the existing pose and sets its row 3 to 0, 0, 0, 1; a short body changes
    // nothing.
    int Decode(KMessageReader& reader) override;

private:
    uint16_t zone_ = 0;
    FltMatrix pose_;
};

#endif
