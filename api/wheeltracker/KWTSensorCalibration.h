#ifndef KWTSENSORCALIBRATION_H
#define KWTSENSORCALIBRATION_H

#include "api/wheeltracker/KWTCameraCalibData.h"
#include "api/wheeltracker/KWTProbeCalibData.h"

#include <cstddef>
#include <memory>

class KMessageReader;
class KMessageWriter;

// The two halves of a wheel-tracker sensor calibration as the calibration messages hold them.
// A half given by the sender stays the sender's; a half that a decode had to make belongs to
// the holder and goes with it.
//
// Body: the camera calibration's body, then the probe calibration's.
class KWTSensorCalibration {
public:
    KWTSensorCalibration(KWTCameraCalibData* camera, KWTProbeCalibData* probe);
    ~KWTSensorCalibration();

    KWTSensorCalibration(const KWTSensorCalibration&) = delete;
    KWTSensorCalibration& operator=(const KWTSensorCalibration&) = delete;

    KWTCameraCalibData* GetCamera() const { return camera_; }
    KWTProbeCalibData* GetProbe() const { return probe_; }
    bool IsComplete() const { return camera_ != nullptr && probe_ != nullptr; }

    // The probe's 224 bytes and the camera's body, when there is a camera.
    std::size_t GetBodyLength() const;
    // Both halves must be there. 0, or the code of the half that failed.
    int Encode(KMessageWriter& writer) const;
    // Makes what is missing first (a camera calibration of two lenses, a probe calibration).
    // 0, or the code of the half that failed.
    int Decode(KMessageReader& reader);

private:
    KWTCameraCalibData* camera_;
    KWTProbeCalibData* probe_;
    std::unique_ptr<KWTCameraCalibData> ownedCamera_;
    std::unique_ptr<KWTProbeCalibData> ownedProbe_;
};

#endif
