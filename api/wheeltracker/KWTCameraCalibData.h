#ifndef KWTCAMERACALIBDATA_H
#define KWTCAMERACALIBDATA_H

#include "api/wheeltracker/KWTLensCalibData.h"
#include "api/wheeltracker/KWheelTrackerDomainList.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class KMessageReader;
class KMessageWriter;

// The camera half of a wheel-tracker sensor calibration: one record per lens, numbered 0 to
// N - 1, and the zones of the measuring volume.
//
// Body: N (u32), the N lens bodies in index order, then the zone list's body.
class KWTCameraCalibData {
public:
    static constexpr int kErrorReadData = 71600;
    static constexpr int kErrorUnitTest = 71601;

    // N lens records; no zones.
    explicit KWTCameraCalibData(uint32_t numberOfLenses);

    KWTCameraCalibData(const KWTCameraCalibData&) = delete;
    KWTCameraCalibData& operator=(const KWTCameraCalibData&) = delete;

    uint32_t GetNumberOfLenses() const { return static_cast<uint32_t>(lenses_.size()); }
    // Null for an index past the last lens.
    const KWTLensCalibData* GetLens(uint32_t index) const;
    KWheelTrackerDomainList& GetDomainList() { return domains_; }
    const KWheelTrackerDomainList& GetDomainList() const { return domains_; }

    std::size_t GetBodyLength() const;
    int Encode(KMessageWriter& writer) const;
    // Another N replaces the lens records by N new ones, once the body is known to be long
    // enough for them. 0, or the reader's code.
    int Decode(KMessageReader& reader);

    // Runs every lens's self-test in order; the first to fail ends it with 71601 over the
    // lens's entries.
    int UnitTest() const;

private:
    void MakeLenses(uint32_t count);

    std::vector<std::unique_ptr<KWTLensCalibData>> lenses_;
    KWheelTrackerDomainList domains_;
};

#endif
