/*
 * Keeps one board's set-up in an array of 16-bit values plus one 32-bit member, and moves it
 * between a settings archive, a message body and printed text. The archive calls walk a key table
 * whose entries name the array slot, so the file order and the body order are free to differ.
 * Encode and Decode walk the array itself and slip the 32-bit encoder resolution in at a fixed
 * point, so they have to be changed as a pair.
 */
#include "api/settings/KControllerInterfaceBoardSettings.h"

#include "api/settings/KArchiveValue.h"
#include "api/settings/KBoardSettingsText.h"
#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KControllerInterfaceBoardSettings, 90, KControllerInterfaceSettings)

namespace {

// The texts name the base class; the symbols name this one. 9002 to 9004 are raised nowhere:
// nothing here can fail to encode or decode but a cut body, which the cursor reports.
const KErrorRegistrar kErrors[] = {
    {9000, "KControllerInterfaceSettings::ReadObject() error\n\t (KCONTROLLERINTERFACEBOARDSETTINGS_READOBJECT)", 0},
    {9001, "KControllerInterfaceSettings::WriteObject() error\n\t (KCONTROLLERINTERFACEBOARDSETTINGS_WRITEOBJECT)", 0},
    {9002, "KControllerInterfaceSettings::Encode() error\n\t (KCONTROLLERINTERFACEBOARDSETTINGS_ENCODE)", 0},
    {9003, "KControllerInterfaceSettings::Decode() error\n\t (KCONTROLLERINTERFACEBOARDSETTINGS_DECODE)", 0},
    {9004, "KControllerInterfaceSettings::Test() unit test failed\n\t (KCONTROLLERINTERFACEBOARDSETTINGS_TEST)", 1},
};

}

// The keys in the file's order.
const KControllerInterfaceBoardSettings::Key KControllerInterfaceBoardSettings::kKeys[] = {
    {"Mode", kMode},
    {"UseSyncCycleClockIn", kUseSyncCycleClockIn},
    {"InvertCycleClockIn", kInvertCycleClockIn},
    {"InvertExposureClockIn", kInvertExposureClockIn},
    {"UseExternalSampleIn", kUseExternalSampleIn},
    {"UseSyncSampleIn", kUseSyncSampleIn},
    {"InvertExternalSampleIn", kInvertExternalSampleIn},
    {"UseSyncSampleEnableIn", kUseSyncSampleEnableIn},
    {"InvertExternalSampleEnableIn", kInvertExternalSampleEnableIn},
    {"UseExternalSampleEnableIn", kUseExternalSampleEnableIn},
    {"UseSoftwareEnabledSample", kUseSoftwareEnabledSample},
    {"ActivateInternalSampleEnableIn", kActivateInternalSampleEnableIn},
    {"InvertSyncCycleClockOut", kInvertSyncCycleClockOut},
    {"InvertSyncEnabledSampleOut", kInvertSyncEnabledSampleOut},
    {"InvertSyncTriggerOut", kInvertSyncTriggerOut},
    {"EncoderResolution", kEncoderResolution},
    {"EncoderLatchDelay", kEncoderLatchDelay},
    {"EncoderTimerLatchDelay", kEncoderTimerLatchDelay},
};

void KControllerInterfaceBoardSettings::Copy(const KAnyObject* source)
{
    // The cast gives null for a null source as well as for an object of another class, so both
    // cases change nothing.
    if (const auto* other = dynamic_cast<const KControllerInterfaceBoardSettings*>(source)) {
        // The array and the separate resolution make up the whole value set; a value kept outside
        // the array needs its own line here too.
        values_ = other->values_;
        encoderResolution_ = other->encoderResolution_;
    }
}

int KControllerInterfaceBoardSettings::ReadObject(KArchive* archive)
{
    // The slot comes from the entry, not from its position in the table: the ninth entry names
    // slot 9 and the tenth names slot 8.
    for (const Key& key : kKeys) {
        // kEncoderResolution equals kValues, 17, one past the last slot of values_, so it has to
        // be sorted out before the array is indexed.
        const int code = key.value == kEncoderResolution
            ? ReadArchiveValue<unsigned long>(archive, key.name, encoderResolution_)
            : ReadArchiveValue<unsigned short>(archive, key.name, values_[key.value]);
        // Values go straight into the members, so a failure at the third key leaves Mode and
        // UseSyncCycleClockIn new and the rest old.
        if (code != 0)
            return K_CASCADE_ERROR(kErrorReadObject);
    }
    return 0;
}

int KControllerInterfaceBoardSettings::WriteObject(KArchive* archive)
{
    for (const Key& key : kKeys) {
        // The casts fix the type handed to the archive: uint32_t is unsigned int on common
        // platforms and would not go out as unsigned long by itself.
        const int code = key.value == kEncoderResolution
            ? archive->WriteObject(key.name, static_cast<unsigned long>(encoderResolution_))
            : archive->WriteObject(key.name, static_cast<unsigned short>(values_[key.value]));
        if (code != 0)
            return K_CASCADE_ERROR(kErrorWriteObject);
    }
    return 0;
}

int KControllerInterfaceBoardSettings::Encode(KMessageWriter& writer) const
{
    // Slots 0 to 14 take bytes 0 to 29, the resolution bytes 30 to 33, and slots 15 and 16 bytes
    // 34 to 37: 17 * 2 + 4 = 38, which is kBodyLength.
    for (int i = 0; i < kValues; ++i) {
        if (i == kEncoderLatchDelay)
            writer.WriteU32(encoderResolution_);
        writer.WriteU16(values_[i]);
    }
    return writer.Result();
}

int KControllerInterfaceBoardSettings::Decode(KMessageReader& reader)
{
    // The loop below writes straight into the members, so asking for all 38 bytes first is what
    // keeps the old values when the body is short.
    if (!reader.Require(kBodyLength))
        return reader.Result();
    for (int i = 0; i < kValues; ++i) {
        // Stands at the same place as in Encode; moving it on one side only would misplace the
        // resolution and the values around it.
        if (i == kEncoderLatchDelay)
            reader.ReadU32(encoderResolution_);
        reader.ReadU16(values_[i]);
    }
    return reader.Result();
}

void KControllerInterfaceBoardSettings::Print(std::ostream& out) const
{
    // Slots are addressed by enumerator, so the order and grouping of the text do not depend on
    // the body order.
    PrintBoardSettings(
        out, "Controller Interface Board settings ",
        {
            BoardSettingsValue("  mode = ", values_[kMode]),
            BoardSettingsGroup("  cycle_clock_IN "),
            BoardSettingsValue("    useSyncCycleClockIn = ", values_[kUseSyncCycleClockIn]),
            BoardSettingsValue("    invertCycleClockIn = ", values_[kInvertCycleClockIn]),
            BoardSettingsGroup("  exposure_clock_IN "),
            BoardSettingsValue("    invertExposureClockIn = ", values_[kInvertExposureClockIn]),
            BoardSettingsGroup("  enabled_sample "),
            BoardSettingsValue("    useExternalSampleIn = ", values_[kUseExternalSampleIn]),
            BoardSettingsValue("    useSyncSampleIn = ", values_[kUseSyncSampleIn]),
            BoardSettingsValue("    invertExternalSampleIn = ", values_[kInvertExternalSampleIn]),
            BoardSettingsValue("    useSyncSampleEnableIn = ", values_[kUseSyncSampleEnableIn]),
            BoardSettingsValue("    useExternalSampleEnableIn = ", values_[kUseExternalSampleEnableIn]),
            BoardSettingsValue("    invertExternalSampleEnableIn = ", values_[kInvertExternalSampleEnableIn]),
            BoardSettingsValue("    useSoftwareEnabledSample = ", values_[kUseSoftwareEnabledSample]),
            BoardSettingsValue("    activateInternalSampleEnableIn = ", values_[kActivateInternalSampleEnableIn]),
            BoardSettingsGroup("  OUT "),
            BoardSettingsValue("    invertSyncCycleClockOut = ", values_[kInvertSyncCycleClockOut]),
            BoardSettingsValue("    invertSyncEnabledSampleOut = ", values_[kInvertSyncEnabledSampleOut]),
            BoardSettingsValue("    invertSyncTriggerOut = ", values_[kInvertSyncTriggerOut]),
            BoardSettingsGroup("  encoder "),
            BoardSettingsValue("    encoderResolution = ", encoderResolution_),
            BoardSettingsValue("    encoderLatchDelay = ", values_[kEncoderLatchDelay]),
            BoardSettingsValue("    encoderTimerLatchDelay = ", values_[kEncoderTimerLatchDelay]),
        });
}
