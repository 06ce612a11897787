#ifndef KT850CYCLEPIXEL_H
#define KT850CYCLEPIXEL_H

#include "api/data/KRecordArray.h"
#include "api/data/KT850ExposurePixel.h"
#include "message/KMessage.h"

#include <memory>
#include <vector>

// The pixel windows one camera read in one cycle: one exposure per marker, owned by the cycle.
//
// Body: u16 number of exposures n, u16 cycle number, then the n exposure bodies. A body with
// the cycle's own count decodes into the exposures it has and their buffers; another count
// replaces them all by exposures that make their buffers as they decode.
class KT850CyclePixel : public KMessage {
    K_DECLARE_CLASS(KT850CyclePixel)

public:
    // Each of the n exposures with a pixel buffer of its own.
    explicit KT850CyclePixel(uint16_t numberOfExposures = 0);

    uint16_t GetNumberOfExposures() const { return static_cast<uint16_t>(exposures_.size()); }
    uint16_t GetCycleNumber() const { return cycleNumber_; }
    // Exposure e, or null outside 0 to GetNumberOfExposures() - 1.
    KT850ExposurePixel* GetExposure(int e) const { return KItemAt(exposures_, e); }

    // 4 plus the exposures' lengths (each normalising its window sizes), or 65535 when that
    // exceeds what a message can frame.
    uint16_t BodyLength() const override;
    // 0, or 7002: also, with nothing written, for a body above 65535 bytes.
    int Encode(KMessageWriter& writer) const override;
    // 0, or 7003 for a body shorter than its head or than its count of exposures needs (the
    // count is checked before any exposure is made), or an exposure that fails.
    int Decode(KMessageReader& reader) override;

    // Tells the cycle's observers; 0 or 7006.
    int Update(KAnyObject* subject) override;

private:
    std::size_t WireLength() const;

    std::vector<std::unique_ptr<KT850ExposurePixel>> exposures_;
    uint16_t cycleNumber_ = 0;
};

#endif
