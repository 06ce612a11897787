#ifndef KCONTROLLERINTERFACEBOARDSETTINGS_H
#define KCONTROLLERINTERFACEBOARDSETTINGS_H

#include "probe/core/KControllerInterfaceSettings.h"

#include <array>
#include <cstdint>

// The signal set-up of a controller-interface board: its mode, the cycle-clock,
// exposure-clock, sample and sample-enable inputs, the sync outputs and the encoder. All values
// are 0 by default and carried to the measuring driver as they are; the encoder resolution is
// 32 bits, every other value 16.
//
// Body, 38 bytes: the 16-bit values in the order of the getters below up to
// InvertSyncTriggerOut, then EncoderResolution (u32), EncoderLatchDelay and
// EncoderTimerLatchDelay.
// Settings-file form: one value per getter, under its name without "Get", all USHORT except
// EncoderResolution (ULONG); the file lists InvertExternalSampleEnableIn before
// UseExternalSampleEnableIn.
class KControllerInterfaceBoardSettings : public KControllerInterfaceSettings {
    K_DECLARE_CLASS(KControllerInterfaceBoardSettings)

public:
    static constexpr int kErrorReadObject = 9000;
    static constexpr int kErrorWriteObject = 9001;

    KControllerInterfaceBoardSettings() = default;
    ~KControllerInterfaceBoardSettings() override = default;

    uint16_t GetMode() const { return values_[kMode]; }
    uint16_t GetUseSyncCycleClockIn() const { return values_[kUseSyncCycleClockIn]; }
    uint16_t GetInvertCycleClockIn() const { return values_[kInvertCycleClockIn]; }
    uint16_t GetInvertExposureClockIn() const { return values_[kInvertExposureClockIn]; }
    uint16_t GetUseExternalSampleIn() const { return values_[kUseExternalSampleIn]; }
    uint16_t GetUseSyncSampleIn() const { return values_[kUseSyncSampleIn]; }
    uint16_t GetInvertExternalSampleIn() const { return values_[kInvertExternalSampleIn]; }
    uint16_t GetUseSyncSampleEnableIn() const { return values_[kUseSyncSampleEnableIn]; }
    uint16_t GetUseExternalSampleEnableIn() const { return values_[kUseExternalSampleEnableIn]; }
    uint16_t GetInvertExternalSampleEnableIn() const { return values_[kInvertExternalSampleEnableIn]; }
    uint16_t GetUseSoftwareEnabledSample() const { return values_[kUseSoftwareEnabledSample]; }
    uint16_t GetActivateInternalSampleEnableIn() const { return values_[kActivateInternalSampleEnableIn]; }
    uint16_t GetInvertSyncCycleClockOut() const { return values_[kInvertSyncCycleClockOut]; }
    uint16_t GetInvertSyncEnabledSampleOut() const { return values_[kInvertSyncEnabledSampleOut]; }
    uint16_t GetInvertSyncTriggerOut() const { return values_[kInvertSyncTriggerOut]; }
    uint32_t GetEncoderResolution() const { return encoderResolution_; }
    uint16_t GetEncoderLatchDelay() const { return values_[kEncoderLatchDelay]; }
    uint16_t GetEncoderTimerLatchDelay() const { return values_[kEncoderTimerLatchDelay]; }

    // Every value of another controller-interface board's settings; any other object changes
    // nothing.
    void Copy(const KAnyObject* source) override;
    // Any failing key stops with 9000 (reading, the keys before it taken over) or 9001.
    int ReadObject(KArchive* archive) override;
    int WriteObject(KArchive* archive) override;

    static constexpr uint16_t kBodyLength = 38;
    uint16_t BodyLength() const override { return kBodyLength; }
    // 0, or the cursor's code when the body does not fit or is cut short (nothing changes).
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    void Print(std::ostream& out) const override;

private:
    // The 16-bit values in body order; the encoder resolution goes between
    // kInvertSyncTriggerOut and kEncoderLatchDelay.
    enum Value {
        kMode,
        kUseSyncCycleClockIn,
        kInvertCycleClockIn,
        kInvertExposureClockIn,
        kUseExternalSampleIn,
        kUseSyncSampleIn,
        kInvertExternalSampleIn,
        kUseSyncSampleEnableIn,
        kUseExternalSampleEnableIn,
        kInvertExternalSampleEnableIn,
        kUseSoftwareEnabledSample,
        kActivateInternalSampleEnableIn,
        kInvertSyncCycleClockOut,
        kInvertSyncEnabledSampleOut,
        kInvertSyncTriggerOut,
        kEncoderLatchDelay,
        kEncoderTimerLatchDelay,
        kValues,
        kEncoderResolution = kValues  // in the file's key table only
    };

    struct Key {
        const char* name;
        Value value;
    };
    static const Key kKeys[];

    std::array<uint16_t, kValues> values_ = {};
    uint32_t encoderResolution_ = 0;
};

#endif
