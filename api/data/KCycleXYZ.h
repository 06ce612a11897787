#ifndef KCYCLEXYZ_H
#define KCYCLEXYZ_H

#include "api/data/KCycleData.h"
#include "api/data/KRecordArchive.h"
#include "api/data/KRecordArray.h"
#include "api/settings/KMarker.h"

#include <memory>
#include <vector>

// The marker positions of one cycle: one KMarker per marker, owned by the cycle.
//
// Body (4 + 24 n bytes): u16 cycle number, u16 number of markers n, then the n marker bodies
// (x, y, z doubles) in marker order. A body with the cycle's own count decodes into the
// markers it has; another count replaces them all.
//
// Archive form: "cycleNumber" and "numberOfMarkers" (USHORT), then per marker i its position
// and variance matrices under "position%02d" and "variance%02d". The two tolerances are only
// read ("position_tolerance", "variance_tolerance"; 0.1 when missing), never written.
class KCycleXYZ final : public KCycleData {
    K_DECLARE_CLASS(KCycleXYZ)

public:
    explicit KCycleXYZ(uint16_t numberOfMarkers = 0, std::unique_ptr<KOperation> operation = nullptr);

    uint16_t GetNumberOfMarkers() const { return static_cast<uint16_t>(markers_.size()); }
    // Marker i, or null outside 0 to GetNumberOfMarkers() - 1.
    KMarker* GetMarker(int i) const { return KItemAt(markers_, i); }

    // None until ReadObject ran.
    const KTolerance& GetPositionTolerance() const { return positionTolerance_; }
    const KTolerance& GetVarianceTolerance() const { return varianceTolerance_; }

    // "KCycleXYZ: " on standard output, then every marker's print on the given stream.
    void Print(std::ostream& out) const override;

    uint16_t BodyLength() const override;
    // 0, or 12200 when the body does not fit the writer.
    int Encode(KMessageWriter& writer) const override;
    // 0, or 12201 for a body shorter than its head or than its count of markers needs; the
    // count is checked before any marker is made.
    int Decode(KMessageReader& reader) override;

    // 0, or 12202 when a count, a matrix or the shape of a matrix could not be read (a
    // position is 4 x 1, a variance 3 x 3).
    int ReadObject(KArchive* archive) override;
    // 0, or 12203 when a count or a matrix could not be written.
    int WriteObject(KArchive* archive) override;

private:
    void SetNumberOfMarkers(uint16_t count);

    std::vector<std::unique_ptr<KMarker>> markers_;
    KTolerance positionTolerance_;
    KTolerance varianceTolerance_;
};

#endif
