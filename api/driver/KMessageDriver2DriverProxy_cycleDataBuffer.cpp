/*
 * Carries a batch of encoded cycles for one controller between a message body and a memory area
 * supplied by the caller. Decode checks the announced batch against the limits set at
 * construction, reads its bytes into the area and then takes over its head. ReactToEvent passes
 * area and head to the proxy's buffer for that controller. The next Decode writes over the same
 * area, so a batch has to be reacted to before another is decoded.
 */
#include "api/driver/KMessageDriver2DriverProxy_cycleDataBuffer.h"

#include "api/driver/KCycleDataBuffer.h"
#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_cycleDataBuffer, 300, KMessage)

namespace {

// 30000 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {30000, KDriverMessageErrorText("KMessageDriver2DriverProxy_CycleDataBuffer", "GenerateEvent"), 0},
    {30001, "KMessageDriver2DriverProxy_cycleDataBuffer::Decode(): Error. \n \t The batch does not fit the buffer it is received into. \n \t (KMESSAGEDRIVER2DRIVERPROXY_CYCLEDATABUFFER_DECODE_BATCHTOOLARGE)", 1},
    {30002, "KMessageDriver2DriverProxy_cycleDataBuffer::ReactToEvent(): Error. \n \t No buffer for the controller of the batch. \n \t (KMESSAGEDRIVER2DRIVERPROXY_CYCLEDATABUFFER_REACTTOEVENT_NOBUFFER)", 1},
    {30003, "KMessageDriver2DriverProxy_cycleDataBuffer::ReactToEvent(): Error. \n \t (KMESSAGEDRIVER2DRIVERPROXY_CYCLEDATABUFFER_REACTTOEVENT)", 0},
};

}

// A null area sets both limits to 0, so only a batch of no cycles can then be decoded. With an
// area, 20 cycles of 10 bytes give a limit of 200 bytes.
KMessageDriver2DriverProxy_cycleDataBuffer::KMessageDriver2DriverProxy_cycleDataBuffer(uint8_t* area,
                                                                                       uint32_t capacity,
                                                                                       uint32_t encodedSize)
    : area_(area), capacity_(area ? capacity : 0), areaBytes_(area ? uint64_t {capacity} * encodedSize : 0),
      numberOfCycles_(capacity), encodedSize_(encodedSize)
{
}

uint16_t KMessageDriver2DriverProxy_cycleDataBuffer::BodyLength() const
{
    return ClampBodyLength(kHeadLength + uint64_t {numberOfCycles_} * encodedSize_);
}

int KMessageDriver2DriverProxy_cycleDataBuffer::Encode(KMessageWriter& writer) const
{
    const uint64_t bytes = uint64_t {numberOfCycles_} * encodedSize_;
    writer.WriteU32(numberOfCycles_);
    writer.WriteU32(encodedSize_);
    writer.WriteU8(static_cast<uint8_t>(controllerIndex_));
    writer.WriteU8(last_ ? 1 : 0);
    // Never more than the area holds.
    if (bytes > areaBytes_)
        return K_ROOT_ERROR(KMessageWriter::kErrorBodyTooLong);
    // An empty batch may come without an area, so nothing is copied for it.
    if (bytes != 0)
        writer.WriteBytes(area_, static_cast<std::size_t>(bytes));
    return writer.Result();
}

int KMessageDriver2DriverProxy_cycleDataBuffer::Decode(KMessageReader& reader)
{
    uint32_t n = 0;
    uint32_t size = 0;
    uint8_t index = 0;
    uint8_t last = 0;
    reader.ReadU32(n);
    reader.ReadU32(size);
    reader.ReadU8(index);
    reader.ReadU8(last);
    if (reader.Failed())
        return reader.Result();
    // Multiplied in 64 bits: 65536 cycles of 65536 bytes would wrap to 0 in 32 bits and seem to
    // fit.
    const uint64_t bytes = uint64_t {n} * size;
    // The count needs its own limit, because a cycle size of 0 makes the byte total 0 for any
    // count.
    if (n > capacity_ || bytes > areaBytes_)
        return K_ROOT_ERROR(kErrorDecode);
    if (!reader.Require(static_cast<std::size_t>(bytes))
        || (bytes != 0 && !reader.ReadBytes(area_, static_cast<std::size_t>(bytes))))
        return reader.Result();
    // Set only after the bytes were read, so a failed decode keeps the former head.
    numberOfCycles_ = n;
    encodedSize_ = size;
    // The byte is taken as signed: 255 becomes -1, which ReactToEvent answers with 30002.
    controllerIndex_ = static_cast<int8_t>(index);
    last_ = last != 0;
    return 0;
}

int KMessageDriver2DriverProxy_cycleDataBuffer::ReactToEvent(KT850DriverProxy* proxy)
{
    // Only the controllers the proxy measures with have a buffer that counts.
    KCycleDataBuffer* buffer = controllerIndex_ >= 0 && controllerIndex_ < proxy->GetNumberOfControllers()
                                   ? proxy->GetCycleDataBuffer(controllerIndex_)
                                   : nullptr;
    if (!buffer)
        return K_ROOT_ERROR(kErrorNoBuffer);
    if (buffer->Fill(area_, numberOfCycles_, encodedSize_, last_) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
