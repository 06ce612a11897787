/*
 * Moves one sensor's acquisition settings between three places: another object, a keyed archive
 * and a message body. ReadObject and WriteObject go key by key and stop at the first failure, each
 * key with its own error code. Encode and Decode carry the same nine values in the same order
 * without keys, so there the position alone tells what a value is. The sensor index takes part
 * only in construction and copying. A new setting therefore has to go into CopyFrom, both archive
 * methods, both message methods, the body length and the error table.
 */
#include "api/settings/KT850SensorSettings.h"

#include "api/settings/KArchiveValue.h"
#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

// The class number is also the base of this class's error codes: 84 * 100 = 8400.
K_IMPLEMENT_CLASS(KT850SensorSettings, 84, KMessage)

namespace {

// One entry per code the archive methods raise: 8400 to 8408 for reading, 8409 to 8417 for
// writing. The codes are literals here but computed in the methods, so the two must be changed
// together; a tenth read key would land on 8409, the first write code.
const KErrorRegistrar kErrors[] = {
    {8400,
     "KT850SensorSettings::ReadObject(AutoWindowSelection): Error \n \t (T850SENSORSETTINGS_READOBJECT_AUTOWINDOWSELECTION)",
     0},
    {8401, "KT850SensorSettings::ReadObject(FirstPixelIndex): Error \n \t (T850SENSORSETTINGS_READOBJECT_FIRSTPIXELINDEX)",
     0},
    {8402, "KT850SensorSettings::ReadObject(WindowSize): Error \n \t (T850SENSORSETTINGS_READOBJECT_WINDOWSIZE)", 0},
    {8403, "KT850SensorSettings::ReadObject(ExposureTime): Error \n \t (T850SENSORSETTINGS_READOBJECT_EXPOSURETIME)", 0},
    {8404,
     "KT850SensorSettings::ReadObject(MinIntensityFullWindow): Error \n \t "
     "(T850SENSORSETTINGS_READOBJECT_MININTENSITYFULLWINDOW)",
     0},
    {8405,
     "KT850SensorSettings::ReadObject(MaxIntensityFullWindow): Error \n \t "
     "(T850SENSORSETTINGS_READOBJECT_MAXINTENSITYFULLWINDOW)",
     0},
    {8406,
     "KT850SensorSettings::ReadObject(MaxIntensitySelectedWindow): Error \n \t "
     "(T850SENSORSETTINGS_READOBJECT_MAXINTENSITYSELECTEDWINDOW)",
     0},
    {8407,
     "KT850SensorSettings::ReadObject(MinPeakHeightSelectedWindow): Error \n \t "
     "(T850SENSORSETTINGS_READOBJECT_MINPEAKHIGHTSELECTEDWINDOW)",
     0},
    {8408,
     "KT850SensorSettings::ReadObject(MaxSecondPeakRatio): Error \n \t (T850SENSORSETTINGS_READOBJECT_MAXSECONDPEAKRATIO)",
     0},
    {8409,
     "KT850SensorSettings::WriteObject(AutoWindowSelection): Error \n \t "
     "(T850SENSORSETTINGS_WRITEOBJECT_AUTOWINDOWSELECTION)",
     0},
    {8410,
     "KT850SensorSettings::WriteObject(FirstPixelIndex): Error \n \t (T850SENSORSETTINGS_WRITEOBJECT_FIRSTPIXELINDEX)", 0},
    {8411, "KT850SensorSettings::WriteObject(WindowSize): Error \n \t (T850SENSORSETTINGS_WRITEOBJECT_WINDOWSIZE)", 0},
    {8412, "KT850SensorSettings::WriteObject(ExposureTime): Error \n \t (T850SENSORSETTINGS_WRITEOBJECT_EXPOSURETIME)", 0},
    {8413,
     "KT850SensorSettings::WriteObject(MinIntensityFullWindow): Error \n \t "
     "(T850SENSORSETTINGS_WRITEOBJECT_MININTENSITYFULLWINDOW)",
     0},
    {8414,
     "KT850SensorSettings::WriteObject(MaxIntensityFullWindow): Error \n \t "
     "(T850SENSORSETTINGS_WRITEOBJECT_MAXINTENSITYFULLWINDOW)",
     0},
    {8415,
     "KT850SensorSettings::WriteObject(MaxIntensitySelectedWindow): Error \n \t "
     "(T850SENSORSETTINGS_WRITEOBJECT_MAXINTENSITYSELECTEDWINDOW)",
     0},
    {8416,
     "KT850SensorSettings::WriteObject(MinPeakHightSelectedWindow): Error \n \t "
     "(T850SENSORSETTINGS_WRITEOBJECT_MINPEAKHIGHTSELECTEDWINDOW)",
     0},
    {8417,
     "KT850SensorSettings::WriteObject(MaxSecondPeakRatio): Error \n \t "
     "(T850SENSORSETTINGS_WRITEOBJECT_MAXSECONDPEAKRATIO)",
     0},
};


}

// Sets the index only; the nine settings start from the initialisers in the class, such as a
// window size of 2046 and a first pixel of 0, so a new object can be stored or encoded before
// anything was read.
KT850SensorSettings::KT850SensorSettings(int32_t sensorIndex, const std::string&)
    : KMessage(0), sensorIndex_(sensorIndex)
{
}

// The base is built afresh with 0 instead of from the other message, so whatever KMessage itself
// holds does not come along with the settings.
KT850SensorSettings::KT850SensorSettings(const KT850SensorSettings& other)
    : KMessage(0), sensorIndex_(other.sensorIndex_)
{
    // Until here the settings hold the class's defaults. Going through CopyFrom keeps a single
    // list of members for both ways of copying.
    CopyFrom(&other);
}

void KT850SensorSettings::CopyFrom(const KT850SensorSettings* other)
{
    if (other == nullptr || other == this)
        return;
    // The index goes along with the settings, so a target that stood for another sensor takes over
    // the source's position too.
    sensorIndex_ = other->sensorIndex_;
    autoWindowSelection_ = other->autoWindowSelection_;
    firstPixelIndex_ = other->firstPixelIndex_;
    windowSize_ = other->windowSize_;
    exposureTime_ = other->exposureTime_;
    minIntensityFullWindow_ = other->minIntensityFullWindow_;
    maxIntensityFullWindow_ = other->maxIntensityFullWindow_;
    maxIntensitySelectedWindow_ = other->maxIntensitySelectedWindow_;
    minPeakHeightSelectedWindow_ = other->minPeakHeightSelectedWindow_;
    maxSecondPeakRatio_ = other->maxSecondPeakRatio_;
}

int KT850SensorSettings::ReadObject(KArchive* archive)
{
    // Each value goes straight into its member, with no temporary set and no rollback. If
    // WindowSize fails, the result is 8400 + 2 = 8402, the first two settings are new and the
    // other seven keep their old values.
    if (ReadArchiveValue<char>(archive, "AutoWindowSelection", autoWindowSelection_) != 0)
        return K_CASCADE_ERROR(kErrorReadFirst + 0);
    if (ReadArchiveValue<unsigned short>(archive, "FirstPixelIndex", firstPixelIndex_) != 0)
        return K_CASCADE_ERROR(kErrorReadFirst + 1);
    if (ReadArchiveValue<unsigned short>(archive, "WindowSize", windowSize_) != 0)
        return K_CASCADE_ERROR(kErrorReadFirst + 2);
    // The template argument names the type used for the key in the archive, not the member's own
    // type; keep it in step with the cast for the same key in WriteObject.
    if (ReadArchiveValue<unsigned long>(archive, "ExposureTime", exposureTime_) != 0)
        return K_CASCADE_ERROR(kErrorReadFirst + 3);
    if (ReadArchiveValue<unsigned short>(archive, "MinIntensityFullWindow", minIntensityFullWindow_) != 0)
        return K_CASCADE_ERROR(kErrorReadFirst + 4);
    if (ReadArchiveValue<unsigned short>(archive, "MaxIntensityFullWindow", maxIntensityFullWindow_) != 0)
        return K_CASCADE_ERROR(kErrorReadFirst + 5);
    if (ReadArchiveValue<unsigned short>(archive, "MaxIntensitySelectedWindow", maxIntensitySelectedWindow_) != 0)
        return K_CASCADE_ERROR(kErrorReadFirst + 6);
    if (ReadArchiveValue<unsigned short>(archive, "MinPeakHeightSelectedWindow", minPeakHeightSelectedWindow_) != 0)
        return K_CASCADE_ERROR(kErrorReadFirst + 7);
    if (ReadArchiveValue<float>(archive, "MaxSecondPeakRatio", maxSecondPeakRatio_) != 0)
        return K_CASCADE_ERROR(kErrorReadFirst + 8);
    return 0;
}

int KT850SensorSettings::WriteObject(KArchive* archive)
{
    // The casts turn the fixed-width members into the types ReadObject asks for. A failure at
    // ExposureTime gives 8409 + 3 = 8412, with the three keys before it already written.
    if (archive->WriteObject("AutoWindowSelection", static_cast<char>(autoWindowSelection_)) != 0)
        return K_CASCADE_ERROR(kErrorWriteFirst + 0);
    if (archive->WriteObject("FirstPixelIndex", static_cast<unsigned short>(firstPixelIndex_)) != 0)
        return K_CASCADE_ERROR(kErrorWriteFirst + 1);
    if (archive->WriteObject("WindowSize", static_cast<unsigned short>(windowSize_)) != 0)
        return K_CASCADE_ERROR(kErrorWriteFirst + 2);
    if (archive->WriteObject("ExposureTime", static_cast<unsigned long>(exposureTime_)) != 0)
        return K_CASCADE_ERROR(kErrorWriteFirst + 3);
    if (archive->WriteObject("MinIntensityFullWindow", static_cast<unsigned short>(minIntensityFullWindow_)) != 0)
        return K_CASCADE_ERROR(kErrorWriteFirst + 4);
    if (archive->WriteObject("MaxIntensityFullWindow", static_cast<unsigned short>(maxIntensityFullWindow_)) != 0)
        return K_CASCADE_ERROR(kErrorWriteFirst + 5);
    if (archive->WriteObject("MaxIntensitySelectedWindow", static_cast<unsigned short>(maxIntensitySelectedWindow_))
        != 0)
        return K_CASCADE_ERROR(kErrorWriteFirst + 6);
    if (archive->WriteObject("MinPeakHeightSelectedWindow", static_cast<unsigned short>(minPeakHeightSelectedWindow_))
        != 0)
        return K_CASCADE_ERROR(kErrorWriteFirst + 7);
    // Needs no cast, as the member is already the float that ReadObject asks for.
    if (archive->WriteObject("MaxSecondPeakRatio", maxSecondPeakRatio_) != 0)
        return K_CASCADE_ERROR(kErrorWriteFirst + 8);
    return 0;
}

int KT850SensorSettings::Encode(KMessageWriter& writer) const
{
    // Written one by one, without padding: the u8 takes byte 0, so FirstPixelIndex starts at byte
    // 1 and ExposureTime fills bytes 5 to 8. The sizes add up to 1 + 2 + 2 + 4 + 4 * 2 + 4 = 21,
    // which kBodyLength must match.
    writer.WriteU8(autoWindowSelection_);
    writer.WriteU16(firstPixelIndex_);
    writer.WriteU16(windowSize_);
    writer.WriteU32(exposureTime_);
    writer.WriteU16(minIntensityFullWindow_);
    writer.WriteU16(maxIntensityFullWindow_);
    writer.WriteU16(maxIntensitySelectedWindow_);
    writer.WriteU16(minPeakHeightSelectedWindow_);
    writer.WriteFloat(maxSecondPeakRatio_);
    return writer.Result();
}

int KT850SensorSettings::Decode(KMessageReader& reader)
{
    // A cut body changes nothing.
    if (!reader.Require(kBodyLength))
        return reader.Result();
    // Must mirror Encode exactly: swapping two u16 reads would still use up 21 bytes and report no
    // error, but exchange the two settings. The sensor index is not in the body, so the object
    // keeps the one it had.
    reader.ReadU8(autoWindowSelection_);
    reader.ReadU16(firstPixelIndex_);
    reader.ReadU16(windowSize_);
    reader.ReadU32(exposureTime_);
    reader.ReadU16(minIntensityFullWindow_);
    reader.ReadU16(maxIntensityFullWindow_);
    reader.ReadU16(maxIntensitySelectedWindow_);
    reader.ReadU16(minPeakHeightSelectedWindow_);
    reader.ReadFloat(maxSecondPeakRatio_);
    return reader.Result();
}
