#ifndef KDATAEXCHANGEMODE_H
#define KDATAEXCHANGEMODE_H

#include "object/KAnyObject.h"

#include <cstdint>

class KMessageReader;
class KMessageWriter;

// How cycle data travel from the measuring driver: every cycle of a stream (StreamAll), only
// the latest one (StreamLatest), or from the driver's cycle buffer, filled once
// (BufferedLinear) or as a ring (BufferedRing). One flag is meant to be set: the setters keep
// them exclusive, but an archive or a body is taken as it stands. A flag counts as set when it
// is not 0.
//
// It is no message: the cycle settings call its body operations inside their own body.
// Body: the low byte of each flag in the order above; decoding sign-extends each byte.
class KDataExchangeMode : public KAnyObject {
    K_DECLARE_CLASS(KDataExchangeMode)

public:
    // Codes of a failing archive key; no texts are registered for them.
    static constexpr int kErrorReadStreamAll = 9100;
    static constexpr int kErrorWriteStreamAll = 9104;

    KDataExchangeMode() = default;
    ~KDataExchangeMode() override = default;

    bool IsStreamAll() const { return streamAll_ != 0; }
    bool IsStreamLatest() const { return streamLatest_ != 0; }
    bool IsBufferedLinear() const { return bufferedLinear_ != 0; }
    bool IsBufferedRing() const { return bufferedRing_ != 0; }

    // True sets this flag alone; false clears this flag and leaves the others.
    void SetStreamAll(bool set) { Set(streamAll_, set); }
    void SetStreamLatest(bool set) { Set(streamLatest_, set); }
    void SetBufferedLinear(bool set) { Set(bufferedLinear_, set); }
    void SetBufferedRing(bool set) { Set(bufferedRing_, set); }

    // Four INT values, "StreamAll", "StreamLatest", "BufferedLinear", "BufferedRing"; the
    // first failing key stops with its code (9100 + index on reading, 9104 + index on writing).
    int ReadObject(KArchive* archive) override;
    int WriteObject(KArchive* archive) override;

    static constexpr uint16_t kBodyLength = 4;
    uint16_t BodyLength() const { return kBodyLength; }
    // 0, or the cursor's code when the four bytes do not fit or are not there.
    int Encode(KMessageWriter& writer) const;
    int Decode(KMessageReader& reader);

private:
    void Set(int32_t& flag, bool set);
    int32_t* Flag(int index);

    int32_t streamAll_ = 0;
    int32_t streamLatest_ = 1;
    int32_t bufferedLinear_ = 0;
    int32_t bufferedRing_ = 0;
};

#endif
