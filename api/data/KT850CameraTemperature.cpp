/*
 * Holds the latest set of camera temperatures and passes it between message bodies and callers.
 * Decode fills the array and does not notify; observers are told through ReadAllSensors, directly
 * or by way of Update. A failed notification therefore carries 8103, with 8102 added above it when
 * it came through Update.
 */
#include "api/data/KT850CameraTemperature.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KT850CameraTemperature, 81, KMessage)

namespace {

const int kInvalidSensor = 8100;
const int kUpdateFailed = 8102;
const int kReadAllSensorsFailed = 8103;

// 8101 and 8104 are the driver's, registered so that its reports read with their texts. 8100
// starts the tree of the call that asked for the sensor (KDataTemperatures), so it is a root.
const KErrorRegistrar kErrors[] = {
    {kInvalidSensor, "KT850CameraTemperature::memberfunction(sensorNr):  sensorNr out of range \n \t(KT850CAMERATEMPERATURE_SENSOR_INVALIDINPUT)", 1},
    {8101, "KT850CameraTemperature: No frame grabber \n \t(KT850CAMERATEMPERATURE_NOFRAMEGRABBER)", 0},
    {kUpdateFailed, "KT850CameraTemperature::Update():  Error \n \t(KT850CAMERATEMPERATURE_UPDATE)", 0},
    {kReadAllSensorsFailed, "KT850CameraTemperature::ReadAllSensors():  Error \n \t(KT850CAMERATEMPERATURE_READALLSENSORS)", 0},
    {8104, "KT850CameraTemperature::ReadSensor():  Error \n \t(KT850CAMERATEMPERATURE_READSENSOR)", 0},
};

// Marks a sensor without a decoded value; GetSensorTemperature returns it like a reading, with
// result 0, so callers must compare for it.
const float kNotReported = -9999.0f;

}

KT850CameraTemperature::KT850CameraTemperature()
{
    for (float& t : temperatures_)
        t = kNotReported;
}

int KT850CameraTemperature::GetSensorTemperature(float* temperature, int sensor) const
{
    // Tested before the array is indexed and before the output is written: sensor 7 passes, 8 and
    // -1 do not.
    if (sensor < 0 || sensor >= kSensors)
        return K_CASCADE_ERROR(kInvalidSensor);
    *temperature = temperatures_[sensor];
    return 0;
}

int KT850CameraTemperature::Encode(KMessageWriter& writer) const
{
    for (float t : temperatures_)
        writer.WriteFloat(t);
    return writer.Result();
}

int KT850CameraTemperature::Decode(KMessageReader& reader)
{
    // The read below fills the member array directly, so its size must equal the body's: 8 floats
    // of 4 bytes are 32.
    static_assert(kBodyLength == sizeof temperatures_, "the body is the eight temperatures");
    reader.ReadFloatArray(temperatures_, kSensors);
    return reader.Result();
}

int KT850CameraTemperature::Update(KAnyObject*)
{
    if (ReadAllSensors() != 0)
        return K_CASCADE_ERROR(kUpdateFailed);
    return 0;
}

int KT850CameraTemperature::ReadAllSensors()
{
    // No values are fetched here; observers see whatever the last decode stored.
    if (Notify() != 0)
        return K_CASCADE_ERROR(kReadAllSensorsFailed);
    return 0;
}
