/*
 * Bundles the settings of a camera with three sensors: a byte of digital I/O bits, a temperature
 * compensation byte and one settings object per sensor. They move together through a settings
 * archive or a message body. The archive spreads the bits over four cells, while the body carries
 * the byte as it is. The archive calls report a separate code for each key, the body calls one
 * code each, and all of them stop at the first failure.
 */
#include "api/settings/KT850CameraSettings.h"

#include "api/settings/KArchiveValue.h"
#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <algorithm>

K_IMPLEMENT_CLASS(KT850CameraSettings, 85, KMessage)

namespace {

// From 8502 on the codes come in pairs, even for reading and odd for writing, one pair per archive
// key.
const KErrorRegistrar kErrors[] = {
    {8500, "KT850CameraSettings::Encode(): Error \n \t (KT850CAMERASETTINGS_ERROR_ENCODE)", 0},
    {8501, "KT850CameraSettings::Decode(): Error \n \t (KT850CAMERASETTINGS_ERROR_DECODE)", 0},
    {8502, "KT850CameraSettings::ReadObject(): Error \n \t (KT850CAMERASETTINGS_READOBJECT_SENSORSETTINGS)", 0},
    {8503, "KT850CameraSettings::WriteObject(): Error \n \t (KT850CAMERASETTINGS_WRITEOBJECT_SENSORSETTINGS)", 0},
    {8504, "KT850CameraSettings::ReadObject(): Error \n \t (KT850CAMERASETTINGS_READOBJECT_DIGITALIO)", 0},
    {8505, "KT850CameraSettings::WriteObject(): Error \n \t (KT850CAMERASETTINGS_WRITEOBJECT_DIGITALIO)", 0},
    {8506, "KT850CameraSettings::ReadObject(): Error \n \t (KT850CAMERASETTINGS_READOBJECT_TEMPERATURECOMPENSATION)", 0},
    {8507, "KT850CameraSettings::WriteObject(): Error \n \t (KT850CAMERASETTINGS_WRITEOBJECT_TEMPERATURECOMPENSATION)",
     0},
};

constexpr int kDigitalIOBits = 4;

}

KT850CameraSettings::KT850CameraSettings(const std::string& name)
    : KMessage(0), sensors_{{KT850SensorSettings(0, name), KT850SensorSettings(1, name), KT850SensorSettings(2, name)}}
{
}

// The base is built afresh, as in the constructor above, rather than copied from the other object;
// only the members listed here are taken over.
KT850CameraSettings::KT850CameraSettings(const KT850CameraSettings& other)
    : KMessage(0), digitalIO_(other.digitalIO_), temperatureCompensation_(other.temperatureCompensation_),
      sensors_(other.sensors_)
{
}

void KT850CameraSettings::CopyFrom(const KT850CameraSettings* other)
{
    if (other == nullptr || other == this)
        return;
    digitalIO_ = other->digitalIO_;
    temperatureCompensation_ = other->temperatureCompensation_;
    for (int i = 0; i < kSensors; ++i)
        sensors_[i].CopyFrom(&other->sensors_[i]);
}

KT850SensorSettings* KT850CameraSettings::GetSensorSettings(unsigned int index)
{
    // An index past the end gives the last sensor instead of null: 7 gives sensor 2, and so does
    // -1, which turns into the largest unsigned value.
    return &sensors_[std::min(index, static_cast<unsigned int>(kSensors - 1))];
}

const KT850SensorSettings* KT850CameraSettings::GetSensorSettings(unsigned int index) const
{
    return &sensors_[std::min(index, static_cast<unsigned int>(kSensors - 1))];
}

int KT850CameraSettings::ReadObject(KArchive* archive)
{
    if (ReadArchiveValue<unsigned char>(archive, "TemperatureCompensation", temperatureCompensation_) != 0)
        return K_CASCADE_ERROR(kErrorReadTemperatureCompensation);

    // Written as bytes, read as 16-bit cells: a file may hold any number in a cell, and only
    // its lowest bit counts.
    unsigned short cells[kDigitalIOBits] = {};
    if (archive->ReadObject("DigitalIO", cells, kDigitalIOBits) != 0)
        return K_CASCADE_ERROR(kErrorReadDigitalIO);
    uint8_t bits = 0;
    // Cell i supplies bit i: cells 1, 0, 3, 2 give 1 + 4 = 5. The upper four bits of the byte end
    // up 0.
    for (int i = 0; i < kDigitalIOBits; ++i)
        bits = static_cast<uint8_t>(bits | ((cells[i] & 1) << i));
    // Stored once the whole array was read, but before the sensors: a failure there leaves the new
    // bits and the new compensation in place.
    digitalIO_ = bits;

    // The local array only gathers pointers to the members, in sensor order; the sensors stay part
    // of this object.
    KAnyObject* sensors[kSensors] = {&sensors_[0], &sensors_[1], &sensors_[2]};
    if (archive->ReadObject("SensorSettings", sensors, kSensors) != 0)
        return K_CASCADE_ERROR(kErrorReadSensorSettings);
    return 0;
}

int KT850CameraSettings::WriteObject(KArchive* archive)
{
    if (archive->WriteObject("TemperatureCompensation", static_cast<unsigned char>(temperatureCompensation_)) != 0)
        return K_CASCADE_ERROR(kErrorWriteTemperatureCompensation);

    unsigned char cells[kDigitalIOBits] = {};
    // The reverse of ReadObject: 5 becomes 1, 0, 1, 0. Bits 4 to 7 are not stored.
    for (int i = 0; i < kDigitalIOBits; ++i)
        cells[i] = static_cast<unsigned char>((digitalIO_ >> i) & 1);
    if (archive->WriteObject("DigitalIO", static_cast<const unsigned char*>(cells), kDigitalIOBits) != 0)
        return K_CASCADE_ERROR(kErrorWriteDigitalIO);

    KAnyObject* sensors[kSensors] = {&sensors_[0], &sensors_[1], &sensors_[2]};
    if (archive->WriteObject("SensorSettings", sensors, kSensors) != 0)
        return K_CASCADE_ERROR(kErrorWriteSensorSettings);
    return 0;
}

int KT850CameraSettings::Encode(KMessageWriter& writer) const
{
    writer.WriteU8(digitalIO_);
    writer.WriteU8(temperatureCompensation_);
    for (const KT850SensorSettings& sensor : sensors_) {
        if (sensor.Encode(writer) != 0)
            return K_CASCADE_ERROR(kErrorEncode);
    }
    // Covers the two bytes written unchecked before the loop.
    if (writer.Failed())
        return K_CASCADE_ERROR(kErrorEncode);
    return 0;
}

int KT850CameraSettings::Decode(KMessageReader& reader)
{
    // A cut body changes nothing.
    if (!reader.Require(kBodyLength))
        return K_CASCADE_ERROR(kErrorDecode);
    reader.ReadU8(digitalIO_);
    reader.ReadU8(temperatureCompensation_);
    // The sensors are read in the order Encode wrote them; a change of order or size on one side
    // needs the other side and kBodyLength to follow.
    for (KT850SensorSettings& sensor : sensors_) {
        if (sensor.Decode(reader) != 0)
            return K_CASCADE_ERROR(kErrorDecode);
    }
    return 0;
}
