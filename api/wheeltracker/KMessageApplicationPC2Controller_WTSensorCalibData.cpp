/*
 * Wraps a camera and probe calibration pair as a message whose body is nothing but the pair,
 * leaving layout, length and ownership of the halves to calibration_ and adding this message's own
 * error codes.
 */
#include "api/wheeltracker/KMessageApplicationPC2Controller_WTSensorCalibData.h"

#include "error/KErrorReport.h"
#include "log/KLogEvents.h"

K_IMPLEMENT_CLASS(KMessageApplicationPC2Controller_WTSensorCalibData, 246, KMessage)

KMessageApplicationPC2Controller_WTSensorCalibData::KMessageApplicationPC2Controller_WTSensorCalibData(
    KWTCameraCalibData* camera, KWTProbeCalibData* probe)
    : KMessage(0), calibration_(camera, probe)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageApplicationPC2Controller_WTSensorCalibData::~KMessageApplicationPC2Controller_WTSensorCalibData() = default;

uint16_t KMessageApplicationPC2Controller_WTSensorCalibData::BodyLength() const
{
    return ClampBodyLength(calibration_.GetBodyLength());
}

int KMessageApplicationPC2Controller_WTSensorCalibData::Encode(KMessageWriter& writer) const
{
    // Nothing below has reported an error yet, so this one is a root entry; a half that fails has
    // left its own, which the cascade builds on.
    if (!calibration_.IsComplete())
        return K_ROOT_ERROR(kErrorEncode);
    if (calibration_.Encode(writer) != 0)
        return K_CASCADE_ERROR(kErrorEncode);
    return 0;
}

int KMessageApplicationPC2Controller_WTSensorCalibData::Decode(KMessageReader& reader)
{
    if (calibration_.Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorDecode);
    return 0;
}
