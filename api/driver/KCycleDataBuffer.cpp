/*
 * Keeps one controller's batch of equally sized encoded cycles and decodes them one at a time.
 * Initialise asks a new element for the size of a cycle and cuts the slots to it, Fill copies a
 * batch in and rewinds, and NextBufferedCycle decodes the slot at the position and moves on. Fill
 * refuses every batch until Initialise has succeeded, since the encoded size is 0 before that.
 */
#include "api/driver/KCycleDataBuffer.h"

#include "api/driver/KCycleDataBufferElement.h"
#include "api/driver/KDriverMessageErrorText.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"

#include <algorithm>
#include <iostream>
#include <string>

K_IMPLEMENT_CLASS(KCycleDataBuffer, 128, KAnyObject)

namespace {

// 12800, 12801 and 12806 are the driver's; registered to be shown when it reports them.
const KErrorRegistrar kErrors[] = {
    {12800, KDriverMessageErrorText("KCycleDataBuffer", "Update"), 0},
    {12801, KDriverMessageErrorText("KCycleDataBuffer", "GetNextBuffer"), 0},
    {12802, "KCycleDataBuffer::Encode(): Error. \n \t (KCYCLEDATABUFFERELEMENT_ENCODE)", 0},
    {12803, "KCycleDataBuffer::Decode(): Error. \n \t (KCYCLEDATABUFFERELEMENT_DECODE)", 0},
    {12804, KDriverMessageErrorText("KCycleDataBuffer", "NextBufferedCycle"), 0},
    {12805, "KCycleDataBuffer::NextBufferedCycle(): Error. \n \t (KCYCLEDATABUFFER_NEXTBUFFEREDCYCLE_ALLCYCLESREAD)", 1},
    {12806, "KCycleDataBuffer::Initialise(): Error. \n \t systemInfo call failed. (KCYCLEDATABUFFER_INITIALISE_SYSTEMINFO)", 1},
    {12807, "KCycleDataBuffer::NextBufferedCycle(): Error. \n \t No more buffered data cycles available. (KCYCLEDATABUFFER_NEXTBUFFEREDCYCLE_ENDOFBUFFER)", 1},
    {12808, "KCycleDataBuffer::Initialise(): Error. \n \t The encoded cycle size is 0 or larger than a batch. (KCYCLEDATABUFFER_INITIALISE_INVALIDENCODEDSIZE)", 1},
    {12809, "KCycleDataBuffer::Fill(): Error. \n \t The batch's cycles are not of the size its controller's cycles are laid out in, or more than the buffer holds. \n \t (KCYCLEDATABUFFER_FILL_BATCHDOESNOTFIT)", 1},
};

}

KCycleDataBuffer::KCycleDataBuffer(KT850DriverProxy* proxy, int controller) : proxy_(proxy), controller_(controller) {}

KCycleDataBuffer::~KCycleDataBuffer() = default;

int KCycleDataBuffer::Initialise()
{
    // The old layout goes first, so a failure below cannot leave slots cut for former settings.
    Release();
    if (proxy_)
        element_ = std::make_unique<KCycleDataBufferElement>(*proxy_, controller_);
    // Without a proxy there is no element, and the size 0 is refused below. The element answers
    // 65535 for sizes beyond 16 bits, which the same test refuses as larger than a batch.
    const uint16_t size = element_ ? element_->GetEncodedSize() : 0;
    // A size of 0 has no capacity, one above the batch none that fits.
    if (size == 0 || size > kBatchBytes) {
        Release();
        return K_ROOT_ERROR(kErrorCycleTooLarge);
    }
    encodedSize_ = size;
    // The division drops the remainder: cycles of 1000 bytes give 65 slots, 65000 bytes in all,
    // reported as 64 kB after rounding up.
    capacity_ = kBatchBytes / size;
    std::cout << "memory allocated for buffer (kB): " << (uint64_t {capacity_} * size + 1023) / 1024 << "\n"
              << "encoded cycle size (bytes)      : " << size << "\n"
              << "cycleDataBuffer size (cycles)   : " << capacity_ << "\n\n";
    slots_.assign(std::size_t {capacity_} * size, 0);
    return 0;
}

void KCycleDataBuffer::Release()
{
    element_.reset();
    encodedSize_ = 0;
    capacity_ = 0;
    slots_.clear();
    slots_.shrink_to_fit();
    Empty();
}

void KCycleDataBuffer::Empty()
{
    held_ = 0;
    // -1 stands for no batch, while a batch of no cycles leaves 0; NextBufferedCycle answers 12805
    // for both.
    position_ = -1;
    last_ = false;
}

int KCycleDataBuffer::Fill(const uint8_t* batch, uint32_t count, uint32_t size, bool last)
{
    // Cycles of another size cut in this buffer's size would decode the bytes of one cycle as
    // parts of two.
    if (encodedSize_ == 0 || size != encodedSize_ || count > capacity_ || (count > 0 && !batch)) {
        // The batch held before is dropped too, so a caller that goes on after the error gets
        // 12805 and not old cycles.
        Empty();
        return K_ROOT_ERROR_DETAILS(kErrorBatchDoesNotFit,
                                    std::to_string(count) + " cycles of " + std::to_string(size) + " bytes; controller "
                                        + std::to_string(controller_) + " holds " + std::to_string(capacity_)
                                        + " of " + std::to_string(encodedSize_));
    }
    last_ = last;
    position_ = 0;
    held_ = count;
    // The count was checked against the capacity, so the copy stays within the slots. Slots past a
    // short batch keep their old bytes, and the held count is what stops them from being handed
    // out.
    std::copy(batch, batch + std::size_t {count} * size, slots_.begin());
    return 0;
}

int KCycleDataBuffer::NextBufferedCycle()
{
    // The sign is tested before the cast, since -1 as an unsigned number would be huge.
    if (position_ < 0 || static_cast<uint32_t>(position_) >= held_)
        return K_ROOT_ERROR(kErrorAllCyclesRead);
    const uint8_t* slot = slots_.data() + std::size_t {static_cast<uint32_t>(position_)} * encodedSize_;
    // Only the final batch has an end mark; an all-zero slot in an earlier one goes to the decoder
    // like any other. The position stays put, so further calls answer 12807 again.
    if (last_ && std::all_of(slot, slot + encodedSize_, [](uint8_t b) { return b == 0; }))
        return K_ROOT_ERROR(kErrorEndOfBuffer);
    KMessageReader reader(slot, encodedSize_);
    // The element exists whenever cycles are held, because Fill accepts them only with a layout. A
    // failed decode leaves the position alone, so the next call tries the same slot again.
    if (element_->Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorNextBufferedCycle);
    ++position_;
    return 0;
}
