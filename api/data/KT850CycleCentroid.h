#ifndef KT850CYCLECENTROID_H
#define KT850CYCLECENTROID_H

#include "api/data/KOperation.h"
#include "api/data/KRecordArchive.h"
#include "api/data/KRecordArray.h"
#include "api/data/KT850ExposureCentroid.h"
#include "message/KMessage.h"

#include <memory>
#include <vector>

// The centroids one camera measured in one cycle: one exposure per marker, owned by the
// cycle.
//
// Body (4 + 50 n bytes): u16 number of exposures n, u16 cycle number, then the n exposure
// bodies. A body with the cycle's own count decodes into the exposures it has; another count
// replaces them all.
//
// Archive form: "cc_numberOfExposures" and "cc_cycleNumber" (USHORT), then eleven matrices
// of one row per exposure, n x 1 for the exposure's own fields and n x 3 for the per-lens
// ones. Four tolerances are only read ("centroid_tolerance", "centroidStd_tolerance",
// "centroidMaxIntensity_tolerance", "centroidMinIntensity_tolerance"; 0.1 when missing).
class KT850CycleCentroid : public KMessage {
    K_DECLARE_CLASS(KT850CycleCentroid)

public:
    explicit KT850CycleCentroid(uint16_t numberOfExposures = 0, std::unique_ptr<KOperation> operation = nullptr);

    uint16_t GetNumberOfExposures() const { return static_cast<uint16_t>(exposures_.size()); }
    uint16_t GetCycleNumber() const { return cycleNumber_; }
    // Exposure e, or null outside 0 to GetNumberOfExposures() - 1.
    KT850ExposureCentroid* GetExposure(int e) const { return KItemAt(exposures_, e); }
    // 1 from construction on; DoOperation sets it to 1 again.
    int IsValid() const { return valid_; }

    enum Tolerance { kCentroid, kCentroidStd, kMaxIntensity, kMinIntensity, kTolerances };
    // None until ReadObject ran.
    const KTolerance& GetTolerance(Tolerance which) const { return tolerances_[which]; }

    uint16_t BodyLength() const override;
    // 0, or 7104: a cycle without exposures writes its 4-byte head and fails.
    int Encode(KMessageWriter& writer) const override;
    // 0, or 7105 for a body shorter than its head or than its count of exposures needs; the
    // count is checked before any exposure is made. A count of 0 decodes to an empty cycle.
    int Decode(KMessageReader& reader) override;

    // Sets the validity flag, runs the operation and, when it sets the changed flag to 1,
    // notifies the observers with the status word at 2; 0, 7106 without an operation, 7107
    // when the operation or the notification fails.
    virtual int DoOperation();
    // Runs DoOperation whatever the subject's status; 0 or 7103.
    int Update(KAnyObject* subject) override;

    // 0, or 7113 when a count or a matrix could not be read or a matrix has the wrong shape;
    // the exposures' values then stay as they were.
    int ReadObject(KArchive* archive) override;
    // Attempts every write; 0, or 7112 when any failed.
    int WriteObject(KArchive* archive) override;

private:
    void SetNumberOfExposures(uint16_t count);

    std::vector<std::unique_ptr<KT850ExposureCentroid>> exposures_;
    uint16_t cycleNumber_ = 0;
    std::unique_ptr<KOperation> operation_;
    int valid_ = 1;
    KTolerance tolerances_[kTolerances];
};

#endif
