#ifndef KMESSAGEDRIVER2DRIVERPROXY_CYCLEDATABUFFER_H
#define KMESSAGEDRIVER2DRIVERPROXY_CYCLEDATABUFFER_H

#include "message/KMessage.h"

#include <cstdint>

// One batch of buffered cycles of one controller, from the measuring driver on the data
// connection. The downloader keeps one as its receive template over its batch area, so that a
// received batch is decoded straight into that area.
//
// Body: u32 number of cycles N, u32 encoded cycle size S, i8 controller index, u8 last-batch
// flag (any value but 0 is set), then N cycles of S bytes each.
class KMessageDriver2DriverProxy_cycleDataBuffer : public KMessage {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_cycleDataBuffer)

public:
    static constexpr int kErrorDecode = 30001;
    static constexpr int kErrorNoBuffer = 30002;
    static constexpr int kErrorReactToEvent = 30003;
    static constexpr std::size_t kHeadLength = 10;

    // The area (referenced, capacity x encodedSize bytes) holds the cycles; a batch may
    // carry at most capacity cycles and at most that many bytes.
    explicit KMessageDriver2DriverProxy_cycleDataBuffer(uint8_t* area = nullptr, uint32_t capacity = 0,
                                                        uint32_t encodedSize = 0);

    uint8_t* GetArea() const { return area_; }
    uint32_t GetNumberOfCycles() const { return numberOfCycles_; }
    uint32_t GetEncodedCycleSize() const { return encodedSize_; }
    int8_t GetControllerIndex() const { return controllerIndex_; }
    void SetControllerIndex(int8_t index) { controllerIndex_ = index; }
    bool IsLastBuffer() const { return last_; }
    void SetLastBuffer(bool last) { last_ = last; }

    uint16_t BodyLength() const override;
    // 0, or 15067 when the body does not fit the writer or claims more than the area holds.
    int Encode(KMessageWriter& writer) const override;
    // 0, or 30001 (root) for a batch of more cycles or bytes than the area holds, or 15066
    // for one whose cycles are not all there; the area and the fields are then as they were.
    int Decode(KMessageReader& reader) override;

    // The buffer of the batch's controller takes the cycles; 0, 30002 (root) when the proxy
    // has no buffer for that controller, or 30003 above the buffer's refusal.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;

private:
    uint8_t* area_;
    uint32_t capacity_;
    uint64_t areaBytes_;
    uint32_t numberOfCycles_;
    uint32_t encodedSize_;
    int8_t controllerIndex_ = 0;
    bool last_ = false;
};

#endif
