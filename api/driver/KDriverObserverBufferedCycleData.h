#ifndef KDRIVEROBSERVERBUFFEREDCYCLEDATA_H
#define KDRIVEROBSERVERBUFFEREDCYCLEDATA_H

#include "object/KAnyObject.h"
#include "util/KTime.h"

#include <cstdint>
#include <memory>
#include <vector>

class KMessageDriver2DriverProxy_cycleDataBuffer;
class KNetObjectEthernetTCP;
class KT850DriverProxy;

// The download of the cycles the measuring driver buffered during a measurement: it asks the
// driver for a batch (getBufferedCycleData), takes one batch per controller from the data
// connection into the controllers' buffers and then hands out one cycle of every controller at
// a time, asking for the next batch once one is used up.
//
// A batch carries no number of the request it answers: only order pairs it with its request.
// So a request whose batches have not all come owes them, and they come before any batch of a
// later request; nothing new is asked for until they have. While the request can still be
// handed out they are kept for it (a late batch costs the calls that wait for it, nothing
// more); once it cannot (a batch of it was refused, the measurement or the layout changed
// since) they are dropped as they come. Every buffer is emptied when a request goes out, so a
// cycle handed out is always one of every controller from one request. Batches still owed
// kOwedBatchesMilliseconds after their request went out give the data connection up: a later
// one could no longer be told from a new request's, and every later cycle fails with the lost
// connection's code until the application registers again; a wait for them ends there, also
// the longer wait of a measurement.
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
    static constexpr int kErrorBatchesOwed = 35807;
    static constexpr int kErrorControllersChanged = 35808;

    // How long after its request a batch may still come; read on the proxy's clock.
    static constexpr int32_t kOwedBatchesMilliseconds = 10000;

    explicit KDriverObserverBufferedCycleData(KT850DriverProxy* proxy = nullptr);
    ~KDriverObserverBufferedCycleData() override;

    // Sizes the batch area for the smallest cycle of the proxy's buffers and takes the
    // controllers whose buffers are laid out as those it downloads for; 0, or 35806 (root) when
    // there is none. Batches still owed are dropped as they come.
    int Initialise();

    // Takes the batches the last request owes, then, once they have come (and unless they came
    // whole for it), asks for a batch and takes one per controller. 0; 35804 above the failed
    // step (a batch that does not decode or that its buffer refuses, a wait that ran out);
    // 35802 (root) for a message of another class, which settles nothing; 35807 (root) when
    // nothing was asked for and the batches owed did not come within the data connection's
    // wait, or have not come within kOwedBatchesMilliseconds (the data connection is then
    // closed); 35808 (root) when the driver reports other controllers than the buffers are
    // laid out for (nothing is asked for).
    int GetNextBuffer();

    // One cycle of every controller into the proxy's objects; 0, 35805 (root) when the final
    // batch is used up, 35803 above the failed step.
    int NextBufferedCycle();

    // The next cycle starts a new batch (a new measurement): batches still owed are dropped as
    // they come.
    void ResetBufferIndex();

    // A new data connection owes no batch: the next cycle starts a new batch.
    void ForgetOwedBatches();

    uint32_t GetCapacity() const { return capacity_; }
    uint16_t GetEncodedCycleSize() const { return encodedSize_; }
    int32_t GetBatchIndex() const { return batchIndex_; }

    // Encodes and decodes a batch of 20 cycles of 10 bytes and checks both lengths against
    // the body length, writing a line on standard output for each that differs; 0 or 1.
    int SelfTest() override;

private:
    // 0, or 35808 (root) when the driver reports other controllers than the download's.
    int CheckControllers() const;
    // Sends getBufferedCycleData over a data connection that is there, the buffers emptied and
    // what waited before dropped; a request that went out owes its batches unless the driver
    // refused it. 0 or the failure's code.
    int Request(KNetObjectEthernetTCP& data);
    // Takes one message within the data connection's wait, on the proxy's clock and never past
    // the bound of the batches owed: a batch counts as one of those owed, kept or dropped. 0 or
    // the failure's code (35807 for nothing, unless asked is set).
    int TakeOwedBatch(KNetObjectEthernetTCP& data, bool asked);

    KT850DriverProxy* proxy_;
    std::unique_ptr<KMessageDriver2DriverProxy_cycleDataBuffer> template_;
    std::vector<uint8_t> area_;
    uint16_t encodedSize_ = 0;
    uint32_t capacity_ = 0;
    int32_t batchIndex_ = -1;
    // The controllers the buffers were laid out for.
    int32_t controllers_ = 0;
    // Batches the last request still owes, whether they go into the buffers, and when it went
    // out.
    uint32_t owedBatches_ = 0;
    bool keepOwed_ = false;
    KMillisecondStamp requestedAt_ {};
};

#endif
