#ifndef KTIMINGBOARDSETTINGS_H
#define KTIMINGBOARDSETTINGS_H

#include "probe/core/KControllerInterfaceSettings.h"

#include <array>
#include <cstdint>

// The signal set-up of a controller's timing board: master and trigger mode, the cycle-clock
// input, the sample and sample-enable inputs and the trigger and sample-enable outputs. Twelve
// 16-bit values, all 0 by default, carried to the measuring driver as they are.
//
// Body, 24 bytes: the twelve values in the order of the getters below, each u16.
// Settings-file form: one USHORT per value, under the getter's name without "Get".
class KTimingBoardSettings : public KControllerInterfaceSettings {
    K_DECLARE_CLASS(KTimingBoardSettings)

public:
    static constexpr int kErrorReadObject = 9200;
    static constexpr int kErrorWriteObject = 9201;

    KTimingBoardSettings() = default;
    ~KTimingBoardSettings() override = default;

    uint16_t GetMasterMode() const { return values_[kMasterMode]; }
    uint16_t GetTriggerMode() const { return values_[kTriggerMode]; }
    uint16_t GetUseSyncCycleClockIn() const { return values_[kUseSyncCycleClockIn]; }
    uint16_t GetInvertCycleClockIn() const { return values_[kInvertCycleClockIn]; }
    uint16_t GetUseExternalSampleIn() const { return values_[kUseExternalSampleIn]; }
    uint16_t GetUseSyncExternalSampleIn() const { return values_[kUseSyncExternalSampleIn]; }
    uint16_t GetUseSyncExternalSampleEnableIn() const { return values_[kUseSyncExternalSampleEnableIn]; }
    uint16_t GetInvertExternalSampleIn() const { return values_[kInvertExternalSampleIn]; }
    uint16_t GetUseExternalSampleEnableIn() const { return values_[kUseExternalSampleEnableIn]; }
    uint16_t GetInvertExternalSampleEnableIn() const { return values_[kInvertExternalSampleEnableIn]; }
    uint16_t GetInvertTriggerOut() const { return values_[kInvertTriggerOut]; }
    uint16_t GetInvertSampleEnableOut() const { return values_[kInvertSampleEnableOut]; }

    // Every value of another timing board's settings; any other object changes nothing.
    void Copy(const KAnyObject* source) override;
    // Any failing key stops with 9200 (reading, the keys before it taken over) or 9201.
    int ReadObject(KArchive* archive) override;
    int WriteObject(KArchive* archive) override;

    static constexpr uint16_t kBodyLength = 24;
    uint16_t BodyLength() const override { return kBodyLength; }
    // 0, or the cursor's code when the body does not fit or is cut short (nothing changes).
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    void Print(std::ostream& out) const override;

private:
    enum Value {
        kMasterMode,
        kTriggerMode,
        kUseSyncCycleClockIn,
        kInvertCycleClockIn,
        kUseExternalSampleIn,
        kUseSyncExternalSampleIn,
        kUseSyncExternalSampleEnableIn,
        kInvertExternalSampleIn,
        kUseExternalSampleEnableIn,
        kInvertExternalSampleEnableIn,
        kInvertTriggerOut,
        kInvertSampleEnableOut,
        kValues
    };

    std::array<uint16_t, kValues> values_ = {};
};

#endif
