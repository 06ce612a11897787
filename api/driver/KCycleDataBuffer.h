#ifndef KCYCLEDATABUFFER_H
#define KCYCLEDATABUFFER_H

#include "object/KAnyObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class KCycleDataBufferElement;
class KT850DriverProxy;

// The buffered cycles of one controller, as the last batch brought them: slots of one encoded
// cycle each, handed out in order by decoding them into the driver proxy's cycle objects.
//
// A buffer hands out only cycles its batch carried: none before the first batch or once it
// was emptied, and of a batch with fewer cycles than it holds, only the cycles that came. A
// batch whose cycles are not of the buffer's layout is refused whole, never sliced in the
// buffer's own size. In the final batch an all-zero cycle marks the end of the data.
class KCycleDataBuffer : public KAnyObject {
    K_DECLARE_CLASS(KCycleDataBuffer)

public:
    static constexpr int kErrorNextBufferedCycle = 12804;
    static constexpr int kErrorAllCyclesRead = 12805;
    static constexpr int kErrorEndOfBuffer = 12807;
    static constexpr int kErrorCycleTooLarge = 12808;
    static constexpr int kErrorBatchDoesNotFit = 12809;

    // The cycles of a batch take at most this many bytes.
    static constexpr uint32_t kBatchBytes = 65513;

    explicit KCycleDataBuffer(KT850DriverProxy* proxy = nullptr, int controller = 0);
    ~KCycleDataBuffer() override;

    // Lays the buffer out anew for the proxy's present objects and settings and writes its
    // size on standard output; 0, or 12808 (root) when one cycle is empty or takes more than
    // a batch holds (the buffer then holds nothing).
    int Initialise();

    // Forgets the layout and every cycle, so that nothing refers to the proxy's objects.
    void Release();

    // The size of one cycle as the slots were laid out for it; 0 without a layout. A decoded
    // cycle with another marker count changes what the element would answer now, but not the
    // slots, nor the batches the downloader must size to match them.
    uint16_t GetEncodedCycleSize() const { return encodedSize_; }
    uint32_t GetCapacity() const { return capacity_; }
    int32_t GetPosition() const { return position_; }

    // Takes a batch of count cycles of size bytes each; 0, or 12809 (root) for cycles of
    // another size than the buffer's, or more than its slots hold: the buffer then holds none.
    int Fill(const uint8_t* batch, uint32_t count, uint32_t size, bool last);

    // Drops the batch it holds: nothing is handed out until the next Fill.
    void Empty();

    // Decodes the next cycle into the proxy's objects; 0, or 12805 (root) when every cycle of
    // the batch was handed out or none came, 12807 (root) at the end mark of the final batch,
    // 12804 when the cycle does not decode.
    int NextBufferedCycle();

    int SelfTest() override { return 0; }

private:
    KT850DriverProxy* proxy_;
    int controller_;
    std::unique_ptr<KCycleDataBufferElement> element_;
    uint16_t encodedSize_ = 0;
    uint32_t capacity_ = 0;
    std::vector<uint8_t> slots_;
    uint32_t held_ = 0;
    int32_t position_ = -1;
    bool last_ = false;
};

#endif
