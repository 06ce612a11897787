#ifndef KMESSAGEAPPLICATIONPC2CONTROLLER_WTSENSORCALIBDATA_H
#define KMESSAGEAPPLICATIONPC2CONTROLLER_WTSENSORCALIBDATA_H

#include "api/wheeltracker/KWTSensorCalibration.h"
#include "message/KMessage.h"

class KWTCameraCalibData;
class KWTProbeCalibData;

// A wheel-tracker sensor calibration that an application PC addresses to a controller. The
// client API only knows the message by its class number: it neither sends nor receives it.
//
// Body: the camera calibration's body, then the probe calibration's (224 bytes).
class KMessageApplicationPC2Controller_WTSensorCalibData : public KMessage {
    K_DECLARE_CLASS(KMessageApplicationPC2Controller_WTSensorCalibData)

public:
    static constexpr int kErrorEncode = 24602;
    static constexpr int kErrorDecode = 24603;

    // The halves stay the caller's; either may be missing, but then nothing can be encoded.
    explicit KMessageApplicationPC2Controller_WTSensorCalibData(KWTCameraCalibData* camera = nullptr,
                                                               KWTProbeCalibData* probe = nullptr);
    ~KMessageApplicationPC2Controller_WTSensorCalibData() override;

    KWTCameraCalibData* GetCameraCalibData() const { return calibration_.GetCamera(); }
    KWTProbeCalibData* GetProbeCalibData() const { return calibration_.GetProbe(); }

    uint16_t BodyLength() const override;
    // Root 24602 when a half is missing; 24602 over the half's entries when it fails.
    int Encode(KMessageWriter& writer) const override;
    // Makes the halves that are missing, which the message then frees; 24603 over the
    // entries of a half that fails.
    int Decode(KMessageReader& reader) override;

private:
    KWTSensorCalibration calibration_;
};

#endif
