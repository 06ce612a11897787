/*
 * Stores, sends and prints twelve 16-bit values that are kept in one array and addressed by an
 * enum. The archive methods and the message methods simply loop over that array, so the enum's
 * order fixes both which key belongs to which value and where a value stands in the body. Print is
 * the exception: it picks the values by name and groups them by signal.
 */
#include "api/settings/KTimingBoardSettings.h"

#include "api/settings/KArchiveValue.h"
#include "api/settings/KBoardSettingsText.h"
#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KTimingBoardSettings, 92, KControllerInterfaceSettings)

namespace {

const KErrorRegistrar kErrors[] = {
    {KTimingBoardSettings::kErrorReadObject, "KTimingBoardSettings::ReadObject(): Error \n \t (KTIMINGBOARDSETTINGS_READOBJECT)",
     0},
    {KTimingBoardSettings::kErrorWriteObject,
     "KTimingBoardSettings::WriteObject(): Error: \n \t (KTIMINGBOARDSETTINGS_WRITEOBJECT)", 0},
};

// The keys in the order of the values.
const char* const kKeys[] = {
    "MasterMode",
    "TriggerMode",
    "UseSyncCycleClockIn",
    "InvertCycleClockIn",
    "UseExternalSampleIn",
    "UseSyncExternalSampleIn",
    "UseSyncExternalSampleEnableIn",
    "InvertExternalSampleIn",
    "UseExternalSampleEnableIn",
    "InvertExternalSampleEnableIn",
    "InvertTriggerOut",
    "InvertSampleEnableOut",
};

}

void KTimingBoardSettings::Copy(const KAnyObject* source)
{
    // The cast gives null for a null source as well as for an object of another class, so both
    // leave the values alone.
    if (const auto* other = dynamic_cast<const KTimingBoardSettings*>(source))
        values_ = other->values_;
}

int KTimingBoardSettings::ReadObject(KArchive* archive)
{
    // Guards the number of keys but not their order: two swapped names would still compile and
    // load each value into the other's place.
    static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kValues, "one key per value");
    for (int i = 0; i < kValues; ++i) {
        // All keys share one code, so 9200 does not tell which one failed. A failure at i = 3,
        // InvertCycleClockIn, leaves the first three values replaced.
        if (ReadArchiveValue<unsigned short>(archive, kKeys[i], values_[i]) != 0)
            return K_CASCADE_ERROR(kErrorReadObject);
    }
    return 0;
}

int KTimingBoardSettings::WriteObject(KArchive* archive)
{
    for (int i = 0; i < kValues; ++i) {
        if (archive->WriteObject(kKeys[i], static_cast<unsigned short>(values_[i])) != 0)
            return K_CASCADE_ERROR(kErrorWriteObject);
    }
    return 0;
}

int KTimingBoardSettings::Encode(KMessageWriter& writer) const
{
    // Twelve values of two bytes make the 24 of kBodyLength. That length is a literal, so a value
    // added to the enum needs it changed by hand.
    for (uint16_t value : values_)
        writer.WriteU16(value);
    return writer.Result();
}

int KTimingBoardSettings::Decode(KMessageReader& reader)
{
    // Checked once for the whole body before the first value is touched, so a short body cannot
    // leave a mix of old and new values.
    if (!reader.Require(kBodyLength))
        return reader.Result();
    for (uint16_t& value : values_)
        reader.ReadU16(value);
    return reader.Result();
}

void KTimingBoardSettings::Print(std::ostream& out) const
{
    // The order here is for the reader and differs from the array's: useSyncExternalSampleIn,
    // index 5, comes before useExternalSampleIn, index 4. Indexing by enum name keeps each label
    // with its value.
    PrintBoardSettings(out, "Timing Board settings ",
                       {
                           BoardSettingsValue("  mastermode  = ", values_[kMasterMode]),
                           BoardSettingsValue("  triggermode = ", values_[kTriggerMode]),
                           BoardSettingsGroup("  cycle_clock_IN "),
                           BoardSettingsValue("    useSyncCycleClockIn = ", values_[kUseSyncCycleClockIn]),
                           BoardSettingsValue("    invertCycleClockIn = ", values_[kInvertCycleClockIn]),
                           BoardSettingsGroup("  enabled_sample "),
                           BoardSettingsValue("    useSyncExternalSampleIn = ", values_[kUseSyncExternalSampleIn]),
                           BoardSettingsValue("    invertExternalSampleIn = ", values_[kInvertExternalSampleIn]),
                           BoardSettingsValue("    useExternalSampleIn = ", values_[kUseExternalSampleIn]),
                           BoardSettingsValue("    useSyncExternalSampleEnableIn = ",
                                              values_[kUseSyncExternalSampleEnableIn]),
                           BoardSettingsValue("    invertExternalSampleEnableIn = ",
                                              values_[kInvertExternalSampleEnableIn]),
                           BoardSettingsValue("    useExternalSampleEnableIn = ", values_[kUseExternalSampleEnableIn]),
                           BoardSettingsGroup("  OUT "),
                           BoardSettingsValue("    invertTriggerOut = ", values_[kInvertTriggerOut]),
                           BoardSettingsValue("    invertSampleEnableOut = ", values_[kInvertSampleEnableOut]),
                       });
}
