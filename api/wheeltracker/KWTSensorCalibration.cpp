/*
 * Joins a camera and a probe calibration into one body, camera first. The raw pointers are what
 * the methods work through, whether a half came from the sender or was made here; the owning
 * pointers only keep the made ones alive.
 */
#include "api/wheeltracker/KWTSensorCalibration.h"

namespace {

// The number of lenses a camera calibration made for a decode starts with; the body's own
// number replaces it.
constexpr uint32_t kLensesOfNewCamera = 2;

}

KWTSensorCalibration::KWTSensorCalibration(KWTCameraCalibData* camera, KWTProbeCalibData* probe)
    : camera_(camera), probe_(probe)
{
}

KWTSensorCalibration::~KWTSensorCalibration() = default;

std::size_t KWTSensorCalibration::GetBodyLength() const
{
    return KWTProbeCalibData::kBodyLength + (camera_ != nullptr ? camera_->GetBodyLength() : 0);
}

int KWTSensorCalibration::Encode(KMessageWriter& writer) const
{
    const int code = camera_->Encode(writer);
    if (code != 0)
        return code;
    return probe_->Encode(writer);
}

int KWTSensorCalibration::Decode(KMessageReader& reader)
{
    // A half that is present, given or made by an earlier decode, is decoded into directly, so a
    // sender's object is overwritten. Halves made here remain even when the decode then fails.
    if (camera_ == nullptr) {
        ownedCamera_ = std::make_unique<KWTCameraCalibData>(kLensesOfNewCamera);
        camera_ = ownedCamera_.get();
    }
    if (probe_ == nullptr) {
        ownedProbe_ = std::make_unique<KWTProbeCalibData>();
        probe_ = ownedProbe_.get();
    }
    const int code = camera_->Decode(reader);
    if (code != 0)
        return code;
    return probe_->Decode(reader);
}
