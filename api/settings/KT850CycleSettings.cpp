/*
 * Holds one cycle's settings and moves them between three forms: another record, the settings-file
 * archive and the binary message body. Each form has its own pair of steps that must agree,
 * ReadObject with WriteObject on keys and value types, Decode with Encode on field order and
 * width. The archive and body readers fill members as they go, so a late failure leaves earlier
 * members already changed. The data-exchange mode object exists from construction on and is used
 * without a null check, while the board settings may be null and are tested before use.
 */
#include "api/settings/KT850CycleSettings.h"

#include "api/settings/KArchiveValue.h"
#include "api/settings/KDataExchangeMode.h"
#include "api/settings/KThingsToObserve.h"
#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"
#include "probe/core/KControllerInterfaceSettings.h"

#include <algorithm>
#include <numeric>

K_IMPLEMENT_CLASS(KT850CycleSettings, 83, KMessage)

namespace {

// Texts for the codes this class reports. Reading and writing codes of the same key lie 13 apart
// from 8300/8313 to 8312/8325, for example 8301 and 8314 for ExposurePeriod. The data-exchange
// mode and the board settings break that pattern with neighbouring pairs, 8326/8327 and 8328/8329.
// The numbers 8309 and 8322 have no entry.
const KErrorRegistrar kErrors[] = {
    {8300, "KT850CycleSettings::ReadObject(ThingsToObserve): Error \n \t (T850CYCLESETTINGS_READOBJECT_THINGSTOOBSERVE)", 0},
    {8301, "KT850CycleSettings::ReadObject(ExposurePeriod): Error \n \t (T850CYCLESETTINGS_READOBJECT_EXPOSUREPERIOD)", 0},
    {8302,
     "KT850CycleSettings::ReadObject(ExposureActiveInterval): Error \n \t "
     "(T850CYCLESETTINGS_READOBJECT_EXPOSUREACTIVEINTERVAL)",
     0},
    {8303,
     "KT850CycleSettings::ReadObject(TimeInterpolationMode): Error \n \t "
     "(T850CYCLESETTINGS_READOBJECT_TIMEINTERPOLATIONMODE)",
     0},
    {8304,
     "KT850CycleSettings::ReadObject(TimeInterpolationOffset): Error \n \t "
     "(T850CYCLESETTINGS_READOBJECT_TIMEINTERPOLATIONOFFSET)",
     0},
    {8305, "KT850CycleSettings::ReadObject(CyclePeriod): Error \n \t (T850CYCLESETTINGS_READOBJECT_CYCLEPERIOD)", 0},
    {8306, "KT850CycleSettings::ReadObject(MeasureMode): Error \n \t (T850CYCLESETTINGS_READOBJECT_MEASUREMODE)", 0},
    {8307,
     "KT850CycleSettings::ReadObject(TargetPeakIntensity): Error \n \t (T850CYCLESETTINGS_READOBJECT_TARGETPEAKINTENSITY)",
     0},
    {8308, "KT850CycleSettings::ReadObject(Voltage): Error \n \t (T850CYCLESETTINGS_READOBJECT_VOLTAGE)", 0},
    {8310, "KT850CycleSettings::ReadObject(UseTimeStamp): Error \n \t (T850CYCLESETTINGS_READOBJECT_USETIMESTAMP)", 0},
    {8311,
     "KT850CycleSettings::ReadObject(PulsesToSendToStroberPort): Error \n \t "
     "(T850CYCLESETTINGS_READOBJECT_PULSESTOSENDTOSTROBERPORT)",
     0},
    {8312,
     "KT850CycleSettings::ReadObject(GetAllCyclesAtNextCall): Error \n \t "
     "(T850CYCLESETTINGS_READOBJECT_GETALLCYCLESATNEXTCALL)",
     0},
    {8313, "KT850CycleSettings::WriteObject(ThingsToObserve): Error \n \t (T850CYCLESETTINGS_WRITEOBJECT_THINGSTOOBSERVE)",
     0},
    {8314, "KT850CycleSettings::WriteObject(ExposurePeriod): Error \n \t (T850CYCLESETTINGS_WRITEOBJECT_EXPOSUREPERIOD)", 0},
    {8315,
     "KT850CycleSettings::WriteObject(ExposureActiveInterval): Error \n \t "
     "(T850CYCLESETTINGS_WRITEOBJECT_EXPOSUREACTIVEINTERVAL)",
     0},
    {8316,
     "KT850CycleSettings::WriteObject(TimeInterpolationMode): Error \n \t "
     "(T850CYCLESETTINGS_WRITEOBJECT_TIMEINTERPOLATIONMODE)",
     0},
    {8317,
     "KT850CycleSettings::WriteObject(TimeInterpolationOffset): Error \n \t "
     "(T850CYCLESETTINGS_WRITEOBJECT_TIMEINTERPOLATIONOFFSET)",
     0},
    {8318, "KT850CycleSettings::WriteObject(CyclePeriod): Error \n \t (T850CYCLESETTINGS_WRITEOBJECT_CYCLEPERIOD)", 0},
    {8319, "KT850CycleSettings::WriteObject(MeasureMode): Error \n \t (T850CYCLESETTINGS_WRITEOBJECT_MEASUREMODE)", 0},
    {8320,
     "KT850CycleSettings::WriteObject(TargetPeakIntensity): Error \n \t "
     "(T850CYCLESETTINGS_WRITEOBJECT_TARGETPEAKINTENSITY)",
     0},
    {8321, "KT850CycleSettings::WriteObject(Voltage): Error \n \t (T850CYCLESETTINGS_WRITEOBJECT_VOLTAGE)", 0},
    {8323, "KT850CycleSettings::WriteObject(UseTimeStamp): Error \n \t (T850CYCLESETTINGS_WRITEOBJECT_USETIMESTAMP)", 0},
    {8324,
     "KT850CycleSettings::WriteObject(PulsesToSendToStroberPort): Error \n \t "
     "(T850CYCLESETTINGS_WRITEOBJECT_PULSESTOSENDTOSTROBERPORT)",
     0},
    {8325,
     "KT850CycleSettings::WriteObject(GetAllCyclesAtNextCall): Error \n \t "
     "(T850CYCLESETTINGS_WRITEOBJECT_GETALLCYCLESATNEXTCALL)",
     0},
    {8326,
     "KT850CycleSettings::ReadObject(DataExchangeMode): Error \n \t (T850CYCLESETTINGS_READOBJECT_DATAEXCHANGEMODE)", 0},
    {8327,
     "KT850CycleSettings::WriteObject(DataExchangeMode): Error \n \t (T850CYCLESETTINGS_WRITEOBJECT_DATAEXCHANGEMODE)",
     0},
    {8328,
     "KT850CycleSettings::ReadObject(ControllerInterfaceSettings): Error \n \t Polymorf Read failed. \n \t "
     "(T850CYCLESETTINGS_READOBJECT_CONTROLLERINTERFACESETTINGS)",
     0},
    {8329,
     "KT850CycleSettings::WriteObject(ControllerInterfaceSettings): Error \n \t "
     "(T850CYCLESETTINGS_WRITEOBJECT_CONTROLLERINTERFACESETTINGS)",
     0},
    {8330, "KT850CycleSettings::Decode(): Error \n \t (T850CYCLESETTINGS_DECODE)", 0},
    {8331,
     "KT850CycleSettings::Decode(ControllerInterfaceSettings): Error \n \t Decode of the controllerInterface settings "
     "failed.  \n \t (T850CYCLESETTINGS_DECODE_CONTROLLERINTERFACESETTINGS)",
     0},
    {8332, "KT850CycleSettings::Encode(): Error \n \t (T850CYCLESETTINGS_ENCODE)", 0},
};

// Shared by WriteObject and by the second look in ReadControllerInterfaceSettings. If the two used
// different keys, a stored element of another class would seem absent and be read as "no board
// settings" instead of being refused.
const char kControllerInterfaceSettingsKey[] = "ControllerInterfaceSettings";

// The archive's code for an object element that is not there.
constexpr int kArchiveObjectNotFound = 1104;

// The fields before the data-exchange mode.
constexpr std::size_t kFixedFieldsLength = 42;
// The fixed fields and the class number of the board settings.
constexpr std::size_t kOwnFieldsLength = kFixedFieldsLength + 2;

// Archive codes of the scalar keys, in reading and in writing.
struct ScalarCodes {
    int read;
    int write;
};
// Each pair must match the entries in the table above, since the number is the only link between a
// failing key and its text.
constexpr ScalarCodes kExposurePeriod = {8301, 8314};
constexpr ScalarCodes kExposureActiveInterval = {8302, 8315};
constexpr ScalarCodes kTimeInterpolationMode = {8303, 8316};
constexpr ScalarCodes kTimeInterpolationOffset = {8304, 8317};
constexpr ScalarCodes kCyclePeriod = {8305, 8318};
constexpr ScalarCodes kMeasureMode = {8306, 8319};
constexpr ScalarCodes kTargetPeakIntensity = {8307, 8320};
constexpr ScalarCodes kVoltage = {8308, 8321};
constexpr ScalarCodes kUseTimeStamp = {8310, 8323};
constexpr ScalarCodes kPulses = {8311, 8324};
constexpr ScalarCodes kGetAllCyclesAtNextCall = {8312, 8325};
// Stands alone because the reading code for this key is the public kErrorReadThingsToObserve.
constexpr int kWriteThingsToObserve = 8313;


}

// The mode object is made here and afterwards only exchanged for another one, which is what lets
// the other methods dereference it unchecked. The board settings start as null.
KT850CycleSettings::KT850CycleSettings()
    : KMessage(0), dataExchangeMode_(new KDataExchangeMode)
{
}

// Delegating to the default constructor matters: CopyFrom sets the mode through dataExchangeMode_,
// which must already exist. Board settings are cloned, so the two records share no owned object.
KT850CycleSettings::KT850CycleSettings(const KT850CycleSettings& other)
    : KT850CycleSettings()
{
    CopyFrom(&other);
}

// Defined here rather than in the header, where the two owned classes are only forward declared;
// unique_ptr needs the complete types to delete them.
KT850CycleSettings::~KT850CycleSettings() = default;

// Plain members are assigned, the mode travels as its numeric code, and the board settings are
// cloned. The self check is needed because the board settings are dropped before the source's are
// looked at; copying a record onto itself would lose them.
void KT850CycleSettings::CopyFrom(const KT850CycleSettings* other)
{
    if (other == nullptr || other == this)
        return;
    requestedData_ = other->requestedData_;
    exposurePeriod_ = other->exposurePeriod_;
    exposureActiveInterval_ = other->exposureActiveInterval_;
    reserved_ = other->reserved_;
    cyclePeriod_ = other->cyclePeriod_;
    measureMode_ = other->measureMode_;
    timeInterpolationMode_ = other->timeInterpolationMode_;
    timeInterpolationOffset_ = other->timeInterpolationOffset_;
    targetPeakIntensity_ = other->targetPeakIntensity_;
    voltage_ = other->voltage_;
    pulsesToSendToStroberPort_ = other->pulsesToSendToStroberPort_;
    useTimeStamp_ = other->useTimeStamp_;
    getAllCyclesAtNextCall_ = other->getAllCyclesAtNextCall_;
    // Passing the code normalises the mode: a source with several flags set hands over only the
    // first one, and a source with none set gives code 1, so the copy ends up with StreamAll set.
    SetDataExchangeMode(other->GetDataExchangeMode());

    // Dropped first, so the record ends with none if the source has none or if the clone turns out
    // not to be board settings.
    controllerInterfaceSettings_.reset();
    if (other->controllerInterfaceSettings_) {
        // The clone is owned from the start as a KAnyObject, so it is freed if the cast fails.
        std::unique_ptr<KAnyObject> clone(other->controllerInterfaceSettings_->Clone());
        if (auto* settings = dynamic_cast<KControllerInterfaceSettings*>(clone.get())) {
            // Ownership passes from one unique_ptr type to another. Without the release both would
            // delete the same object.
            clone.release();
            controllerInterfaceSettings_.reset(settings);
        }
    }
}

void KT850CycleSettings::Copy(const KAnyObject* source)
{
    // An object of another class casts to null, which CopyFrom ignores, so a wrong source leaves
    // the record as it was.
    CopyFrom(dynamic_cast<const KT850CycleSettings*>(source));
}

uint16_t KT850CycleSettings::GetPulsesToSendToStroberPort(unsigned int port) const
{
    // The index is unsigned, so clamping the upper end is enough: port 7 becomes 4, and a negative
    // value passed by a caller converts to a huge one and also becomes 4.
    return pulsesToSendToStroberPort_[std::min(port, static_cast<unsigned int>(kPorts - 1))];
}

void KT850CycleSettings::SetPulsesToSendToStroberPort(unsigned int port, uint16_t pulses)
{
    pulsesToSendToStroberPort_[std::min(port, static_cast<unsigned int>(kPorts - 1))] = pulses;
}

uint32_t KT850CycleSettings::GetNumberOfMarkers() const
{
    // The uint32_t start value sets the type of the running sum. Five ports at 65535 give 327675,
    // which a 16-bit sum could not hold.
    return std::accumulate(pulsesToSendToStroberPort_.begin(), pulsesToSendToStroberPort_.end(), uint32_t(0));
}

// The order of the tests decides when more than one flag is set: StreamLatest together with
// BufferedRing gives 2, not 8.
int KT850CycleSettings::GetDataExchangeMode() const
{
    if (dataExchangeMode_->IsStreamAll())
        return 1;
    if (dataExchangeMode_->IsStreamLatest())
        return 2;
    if (dataExchangeMode_->IsBufferedLinear())
        return 4;
    if (dataExchangeMode_->IsBufferedRing())
        return 8;
    return 1;
}

// The codes are single bits, not a running number, so 3 is no mode and falls to the default branch
// like 0 or 5, leaving the present mode in place.
void KT850CycleSettings::SetDataExchangeMode(int code)
{
    switch (code) {
    case 1:
        dataExchangeMode_->SetStreamAll(true);
        break;
    case 2:
        dataExchangeMode_->SetStreamLatest(true);
        break;
    case 4:
        dataExchangeMode_->SetBufferedLinear(true);
        break;
    case 8:
        dataExchangeMode_->SetBufferedRing(true);
        break;
    default:
        break;
    }
}

// Reads the keys one after another straight into the members, then the mode and last the board
// settings. The reserved word has no key, so it keeps the value it had before the call; only the
// body and CopyFrom carry it.
int KT850CycleSettings::ReadObject(KArchive* archive)
{
    KThingsToObserve things;
    if (archive->ReadObject("ThingsToObserve", things) != 0)
        return K_CASCADE_ERROR(kErrorReadThingsToObserve);
    // Builds the flag word from the separate switches. The pose takes precedence over the marker
    // positions: with pixels, XYZ and 6D all 1 the result is 0x01 + 0x20 = 0x21, and without 6D it
    // is 0x01 + 0x10 = 0x11.
    requestedData_ = static_cast<uint16_t>(things.GetPixels() * 0x01 + things.GetPixelsMode2() * 0x02
                                           + things.GetCentroids() * 0x04 + things.GetCameraTemperatures() * 0x08
                                           + (things.GetSixD() != 0 ? 0x20 : things.GetXYZ() * 0x10));

    // The template argument is the type WriteObject casts to for the same key; change one only
    // together with the other.
    if (ReadArchiveValue<unsigned long>(archive, "ExposurePeriod", exposurePeriod_) != 0)
        return K_CASCADE_ERROR(kExposurePeriod.read);
    if (ReadArchiveValue<unsigned long>(archive, "ExposureActiveInterval", exposureActiveInterval_) != 0)
        return K_CASCADE_ERROR(kExposureActiveInterval.read);
    if (ReadArchiveValue<unsigned short>(archive, "TimeInterpolationMode", timeInterpolationMode_) != 0)
        return K_CASCADE_ERROR(kTimeInterpolationMode.read);
    if (ReadArchiveValue<long>(archive, "TimeInterpolationOffset", timeInterpolationOffset_) != 0)
        return K_CASCADE_ERROR(kTimeInterpolationOffset.read);
    if (ReadArchiveValue<unsigned long>(archive, "CyclePeriod", cyclePeriod_) != 0)
        return K_CASCADE_ERROR(kCyclePeriod.read);
    if (ReadArchiveValue<unsigned char>(archive, "MeasureMode", measureMode_) != 0)
        return K_CASCADE_ERROR(kMeasureMode.read);
    if (ReadArchiveValue<unsigned short>(archive, "TargetPeakIntensity", targetPeakIntensity_) != 0)
        return K_CASCADE_ERROR(kTargetPeakIntensity.read);
    if (ReadArchiveValue<unsigned char>(archive, "Voltage", voltage_) != 0)
        return K_CASCADE_ERROR(kVoltage.read);
    if (ReadArchiveValue<unsigned short>(archive, "UseTimeStamp", useTimeStamp_) != 0)
        return K_CASCADE_ERROR(kUseTimeStamp.read);
    if (archive->ReadObject("PulsesToSendToStroberPort", pulsesToSendToStroberPort_.data(), kPorts) != 0)
        return K_CASCADE_ERROR(kPulses.read);
    // The value read here is replaced further down once the mode is known, yet the key must still
    // be readable, or the whole read stops with 8312.
    if (ReadArchiveValue<unsigned short>(archive, "GetAllCyclesAtNextCall", getAllCyclesAtNextCall_) != 0)
        return K_CASCADE_ERROR(kGetAllCyclesAtNextCall.read);

    // Read into a fresh object, so flags of the former mode cannot mix with those from the file,
    // and a failed read leaves the former mode in force.
    auto mode = std::make_unique<KDataExchangeMode>();
    if (archive->ReadObject("DataExchangeMode", *mode) != 0)
        return K_CASCADE_ERROR(kErrorReadDataExchangeMode);
    dataExchangeMode_ = std::move(mode);
    // The stream of every cycle starts afresh; the other modes take what has piled up.
    getAllCyclesAtNextCall_ = dataExchangeMode_->IsStreamAll() ? 0 : 1;

    return ReadControllerInterfaceSettings(archive);
}

// Tries a polymorphic read first and, only if that finds nothing, looks at the key itself to tell
// "none stored" from "wrong class stored". The settings held before are replaced or dropped only
// on the paths that return 0; on an error they stay.
int KT850CycleSettings::ReadControllerInterfaceSettings(KArchive* archive)
{
    const int kind = KControllerInterfaceSettings::classInfo.classNumber;
    // The archive reads the first element of the kind; an element of another class is passed
    // over, so that it can never stand in for the board settings.
    KAnyObject* read = new KControllerInterfaceSettings;
    const int code = archive->ReadPolymorfObject(read, kind);
    // Ownership is taken after the call, of whatever object the pointer then holds, so it is freed
    // on every return below unless it is handed to the member.
    std::unique_ptr<KAnyObject> owned(read);
    if (code == 0) {
        auto* settings = dynamic_cast<KControllerInterfaceSettings*>(owned.get());
        if (settings == nullptr)
            return K_CASCADE_ERROR(kErrorReadControllerInterfaceSettings);
        owned.release();
        controllerInterfaceSettings_.reset(settings);
        return 0;
    }
    // Any code other than "not found" means the read itself went wrong, so it must not be taken as
    // a file without board settings.
    if (code != kArchiveObjectNotFound)
        return K_CASCADE_ERROR(kErrorReadControllerInterfaceSettings);

    // Nothing of the kind: settings written without board settings have no element at all,
    // while an element of another class is refused. Asking with an object of the base class
    // tells the two apart without making anything of the stored class.
    KReportDismissed(code, KT850CycleSettings::classInfo.classNumber, __LINE__, this);
    KControllerInterfaceSettings probe;
    const int probed = archive->ReadObject(kControllerInterfaceSettingsKey, probe);
    // A result of 0 fails here too: the key is there although the polymorphic read found nothing
    // of the kind, so the element belongs to another class. Only a second 1104 shows that there is
    // no element.
    if (probed != kArchiveObjectNotFound)
        return K_CASCADE_ERROR(kErrorReadControllerInterfaceSettings);
    KReportDismissed(probed, KT850CycleSettings::classInfo.classNumber, __LINE__, this);
    controllerInterfaceSettings_.reset();
    return 0;
}

// Writes the same keys that ReadObject asks for and stops at the first failure, with the earlier
// keys already written.
int KT850CycleSettings::WriteObject(KArchive* archive)
{
    KThingsToObserve things;
    // Only the six known flags reach the archive; a higher bit such as 0x40 survives in the body
    // but not here. XYZ and 6D are written independently, so 0x30 is stored as both switches and
    // comes back from ReadObject as 0x20 alone.
    things.SetPixels((requestedData_ & 0x01) != 0 ? 1 : 0);
    things.SetPixelsMode2((requestedData_ & 0x02) != 0 ? 1 : 0);
    things.SetCentroids((requestedData_ & 0x04) != 0 ? 1 : 0);
    things.SetCameraTemperatures((requestedData_ & 0x08) != 0 ? 1 : 0);
    things.SetXYZ((requestedData_ & 0x10) != 0 ? 1 : 0);
    things.SetSixD((requestedData_ & 0x20) != 0 ? 1 : 0);
    if (archive->WriteObject("ThingsToObserve", &things) != 0)
        return K_CASCADE_ERROR(kWriteThingsToObserve);

    // The casts turn the fixed-width members into the basic types the archive is called with, and
    // so fix the type under which each value is stored.
    if (archive->WriteObject("ExposurePeriod", static_cast<unsigned long>(exposurePeriod_)) != 0)
        return K_CASCADE_ERROR(kExposurePeriod.write);
    if (archive->WriteObject("ExposureActiveInterval", static_cast<unsigned long>(exposureActiveInterval_)) != 0)
        return K_CASCADE_ERROR(kExposureActiveInterval.write);
    if (archive->WriteObject("TimeInterpolationMode", static_cast<unsigned short>(timeInterpolationMode_)) != 0)
        return K_CASCADE_ERROR(kTimeInterpolationMode.write);
    if (archive->WriteObject("TimeInterpolationOffset", static_cast<long>(timeInterpolationOffset_)) != 0)
        return K_CASCADE_ERROR(kTimeInterpolationOffset.write);
    if (archive->WriteObject("CyclePeriod", static_cast<unsigned long>(cyclePeriod_)) != 0)
        return K_CASCADE_ERROR(kCyclePeriod.write);
    if (archive->WriteObject("MeasureMode", static_cast<unsigned char>(measureMode_)) != 0)
        return K_CASCADE_ERROR(kMeasureMode.write);
    if (archive->WriteObject("TargetPeakIntensity", static_cast<unsigned short>(targetPeakIntensity_)) != 0)
        return K_CASCADE_ERROR(kTargetPeakIntensity.write);
    if (archive->WriteObject("Voltage", static_cast<unsigned char>(voltage_)) != 0)
        return K_CASCADE_ERROR(kVoltage.write);
    if (archive->WriteObject("UseTimeStamp", static_cast<unsigned short>(useTimeStamp_)) != 0)
        return K_CASCADE_ERROR(kUseTimeStamp.write);
    if (archive->WriteObject("PulsesToSendToStroberPort",
                             static_cast<const unsigned short*>(pulsesToSendToStroberPort_.data()), kPorts)
        != 0)
        return K_CASCADE_ERROR(kPulses.write);
    if (archive->WriteObject("GetAllCyclesAtNextCall", static_cast<unsigned short>(getAllCyclesAtNextCall_)) != 0)
        return K_CASCADE_ERROR(kGetAllCyclesAtNextCall.write);
    if (archive->WriteObject("DataExchangeMode", dataExchangeMode_.get()) != 0)
        return K_CASCADE_ERROR(kErrorWriteDataExchangeMode);
    // With no board settings the key is left out altogether; ReadControllerInterfaceSettings
    // relies on that absence to recognise "none".
    if (controllerInterfaceSettings_
        && archive->WriteObject(kControllerInterfaceSettingsKey, controllerInterfaceSettings_.get()) != 0)
        return K_CASCADE_ERROR(kErrorWriteControllerInterfaceSettings);
    return 0;
}

// Must agree with what Encode writes. Without board settings that is 42 bytes of fixed fields, 2
// for the class number and 4 for the mode, 48 in all; board settings add their own length. The sum
// is kept in size_t so that it cannot wrap at 16 bits before it is clamped.
uint16_t KT850CycleSettings::BodyLength() const
{
    std::size_t bytes = kOwnFieldsLength + dataExchangeMode_->BodyLength();
    if (controllerInterfaceSettings_)
        bytes += controllerInterfaceSettings_->BodyLength();
    return ClampBodyLength(bytes);
}

// Writes the fields in body order, which differs from the order of the members in the class. A
// change here needs the same change in Decode and in the length constants.
int KT850CycleSettings::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(requestedData_);
    writer.WriteU16(timeInterpolationMode_);
    writer.WriteI32(timeInterpolationOffset_);
    writer.WriteU32(exposurePeriod_);
    writer.WriteU32(exposureActiveInterval_);
    writer.WriteU32(cyclePeriod_);
    writer.WriteU8(measureMode_);
    writer.WriteU16(targetPeakIntensity_);
    writer.WriteU8(voltage_);
    writer.WriteU32(reserved_);
    writer.WriteU16(useTimeStamp_);
    for (uint16_t pulses : pulsesToSendToStroberPort_)
        writer.WriteU16(pulses);
    writer.WriteU16(getAllCyclesAtNextCall_);
    if (dataExchangeMode_->Encode(writer) != 0)
        return K_CASCADE_ERROR(kErrorEncode);
    if (!controllerInterfaceSettings_) {
        // The class number is written even when there are no board settings, since Decode expects
        // these two bytes in every body.
        writer.WriteU16(0);
    } else {
        // The number of the object's actual class goes ahead of its body, so that Decode can
        // create that same derived class before reading it.
        writer.WriteU16(static_cast<uint16_t>(controllerInterfaceSettings_->GetClassID()));
        if (controllerInterfaceSettings_->Encode(writer) != 0)
            return K_CASCADE_ERROR(kErrorEncode);
    }
    // The single writes are not checked one by one; this one test at the end covers them all.
    if (writer.Failed())
        return K_CASCADE_ERROR(kErrorEncode);
    return 0;
}

// Works in two stages: the fixed fields are secured by one length check and read into the members,
// then the mode and the board settings are read with checks of their own. A failure in the second
// stage leaves the fixed fields already overwritten.
int KT850CycleSettings::Decode(KMessageReader& reader)
{
    // A body cut within the fixed fields changes nothing.
    if (!reader.Require(kFixedFieldsLength))
        return K_CASCADE_ERROR(kErrorDecode);
    // These reads need no checks because the bytes were required above: 2+2+4+4+4+4+1+2+1+4+2 is
    // 30, plus 10 for the five ports and 2 for the last field makes 42. A field added here must be
    // added to kFixedFieldsLength too.
    reader.ReadU16(requestedData_);
    reader.ReadU16(timeInterpolationMode_);
    reader.ReadI32(timeInterpolationOffset_);
    reader.ReadU32(exposurePeriod_);
    reader.ReadU32(exposureActiveInterval_);
    reader.ReadU32(cyclePeriod_);
    reader.ReadU8(measureMode_);
    reader.ReadU16(targetPeakIntensity_);
    reader.ReadU8(voltage_);
    reader.ReadU32(reserved_);
    reader.ReadU16(useTimeStamp_);
    for (uint16_t& pulses : pulsesToSendToStroberPort_)
        reader.ReadU16(pulses);
    reader.ReadU16(getAllCyclesAtNextCall_);
    if (dataExchangeMode_->Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorDecode);

    uint16_t classNumber = 0;
    // The class number lies beyond the 42 bytes required at the start, so this read has to be
    // checked itself.
    if (!reader.ReadU16(classNumber))
        return K_CASCADE_ERROR(kErrorDecode);
    // Differs from CopyFrom and ReadObject, which drop the held board settings when the source has
    // none. A caller that decodes into a used record may therefore still find the earlier ones.
    if (classNumber == 0)
        return 0;

    // Only board settings are made: the class is checked before anything of it exists.
    if (!KAnyObject::IsKindOf(classNumber, KControllerInterfaceSettings::classInfo.classNumber))
        return K_ROOT_ERROR(kErrorDecodeControllerInterfaceSettings);
    std::unique_ptr<KAnyObject> made(KAnyObject::CreateInstance(classNumber));
    // Catches a null result as well as an object of an unexpected class; both end in 8331, and
    // made frees whatever was created.
    auto* settings = dynamic_cast<KControllerInterfaceSettings*>(made.get());
    if (settings == nullptr)
        return K_ROOT_ERROR(kErrorDecodeControllerInterfaceSettings);
    // The new object is decoded while made still owns it, so a body cut short discards it and the
    // board settings held before remain.
    if (settings->Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorDecode);
    made.release();
    controllerInterfaceSettings_.reset(settings);
    return 0;
}
