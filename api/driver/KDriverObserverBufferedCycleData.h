#ifndef KDRIVEROBSERVERBUFFEREDCYCLEDATA_H
#define KDRIVEROBSERVERBUFFEREDCYCLEDATA_H

#include "object/KAnyObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class KMessageDriver2DriverProxy_cycleDataBuffer;
class KT850DriverProxy;

// The download of the cycles the measuring driver buffered during a measurement: it asks the
// driver for a batch (getBufferedCycleData), takes one batch per controller from the data
// connection into the controllers' buffers and then hands out one cycle of every controller at
// a time, asking for the next batch once one is used up.
//
// Used before Initialise it throws std::logic_error: it has no batch area to receive into.
class KDriverObserverBufferedCycleData : public KAnyObject {
    K_DECLARE_CLASS(KDriverObserverBufferedCycleData)

public:
    static constexpr int kErrorReceivedWrongCycleData = 35802;
    static constexpr int kErrorNextBufferedCycle = 35803;
    static constexpr int kErrorGetNextBuffer = 35804;
    static constexpr int kErrorAllCyclesReceived = 35805;
    static constexpr int kErrorInvalidEncodedSize = 35806;

    explicit KDriverObserverBufferedCycleData(KT850DriverProxy* proxy = nullptr);
    ~KDriverObserverBufferedCycleData() override;

    // Sizes the batch area for the smallest cycle of the proxy's buffers; 0, or 35806 (root)
    // when there is none.
    int Initialise();

    // Asks for a batch and takes one per controller; 0, 35804 above the failed step, or 35802
    // (root) for a message of another class.
    int GetNextBuffer();

    // One cycle of every controller into the proxy's objects; 0, 35805 (root) when the final
    // batch is used up, or 35803 above the failed step.
    int NextBufferedCycle();

    // The next cycle starts a new batch.
    void ResetBufferIndex() { batchIndex_ = -1; }

    uint32_t GetCapacity() const { return capacity_; }
    uint16_t GetEncodedCycleSize() const { return encodedSize_; }
    int32_t GetBatchIndex() const { return batchIndex_; }

    // Encodes and decodes a batch of 20 cycles of 10 bytes and checks both lengths against
    // the body length, writing a line on standard output for each that differs; 0 or 1.
    int SelfTest() override;

private:
    KT850DriverProxy* proxy_;
    std::unique_ptr<KMessageDriver2DriverProxy_cycleDataBuffer> template_;
    std::vector<uint8_t> area_;
    uint16_t encodedSize_ = 0;
    uint32_t capacity_ = 0;
    int32_t batchIndex_ = -1;
};

#endif
