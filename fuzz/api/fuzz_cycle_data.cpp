// Cycles from the measuring driver as the client API decodes them in place: a CycleData body
// into a receive template that refers to a marker cycle, a pose and camera 0's records of two
// controllers, and a cycleDataBuffer batch into a batch area of four cycles of 16 bytes; then
// each reacts on a driver proxy that has not registered (nothing is sent).
//
// Input: a byte choosing the message (even: CycleData, odd: the batch), then the body. A body
// that decodes has been read whole by the length the message states, and writes the same
// bytes again (a batch writes its last flag as 1; pixel windows, whose empty ones are written
// with 40 pixels, are left out of that check).

#include "api/data/KCycle6D.h"
#include "api/data/KCycleXYZ.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850CyclePixel.h"
#include "api/driver/KMessageDriver2DriverProxy_CycleData.h"
#include "api/driver/KMessageDriver2DriverProxy_cycleDataBuffer.h"
#include "api/driver/KT850DriverProxy.h"
#include "fuzz_support.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

bool EncodesTo(const KMessage& message, const std::vector<uint8_t>& body, std::size_t length, std::size_t skip)
{
    std::vector<uint8_t> again(message.BodyLength());
    KMessageWriter writer(again.data(), again.size());
    if (message.Encode(writer) != 0 || writer.Written() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (i != skip && again[i] != body[i])
            return false;
    return true;
}

void CycleData(const std::vector<uint8_t>& body)
{
    KCycleXYZ xyz(2);
    KCycle6D pose;
    KT850CycleCentroid centroids[2] = {KT850CycleCentroid(1), KT850CycleCentroid(1)};
    KT850CyclePixel pixels[2] = {KT850CyclePixel(1), KT850CyclePixel(1)};
    KT850CameraTemperature temperatures[2];
    const uint16_t masks[] = {1, 1};
    KCycleData* cycles[] = {&xyz, &pose};
    KT850CycleCentroid* c[] = {&centroids[0], &centroids[1]};
    KT850CyclePixel* p[] = {&pixels[0], &pixels[1]};
    KT850CameraTemperature* t[] = {&temperatures[0], &temperatures[1]};
    KMessageDriver2DriverProxy_CycleData message(2, masks, 0x3D, cycles, c, p, t);

    KMessageReader reader(body.data(), body.size());
    if (message.Decode(reader) != 0)
        return;
    fuzz::Check(message.GetNumberOfControllers() <= 8, "at most eight controllers");
    // The number peeked for the proxy's bookkeeping is the one controller 0's cycle decoded.
    if (message.HasCycleNumber())
        fuzz::Check(message.GetCycleNumber() == xyz.GetCycleNumber(), "the peeked cycle number is the decoded one");
    if ((message.GetRequestedData() & 0x01) == 0) {
        fuzz::Check(reader.Consumed() == message.BodyLength(), "a decoded cycle states the length it read");
        // A centroid cycle without exposures has no encoding of its own.
        const bool empty = (message.GetRequestedData() & 0x04)
                           && ((message.GetCameraMask(0) & 1 && message.GetNumberOfControllers() > 0
                                && centroids[0].GetNumberOfExposures() == 0)
                               || (message.GetCameraMask(1) & 1 && message.GetNumberOfControllers() > 1
                                   && centroids[1].GetNumberOfExposures() == 0));
        if (!empty)
            fuzz::Check(EncodesTo(message, body, reader.Consumed(), body.size()),
                        "a decoded cycle encodes to the bytes it came from");
    }
    KT850DriverProxy proxy;
    for (int i = 0; i < 20; ++i)
        proxy.ReactToEvent(&message);
    fuzz::Check(proxy.IsDataInvalid() == (message.GetInvalidFlag() != 0), "the proxy takes the invalid flag");
}

void Batch(const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> area(4 * 16, 0xAB);
    const std::vector<uint8_t> before = area;
    KMessageDriver2DriverProxy_cycleDataBuffer batch(area.data(), 4, 16);
    KMessageReader reader(body.data(), body.size());
    if (batch.Decode(reader) != 0) {
        fuzz::Check(area == before, "a refused batch leaves the area as it was");
        return;
    }
    fuzz::Check(reader.Consumed() == batch.BodyLength(), "a decoded batch states the length it read");
    fuzz::Check(batch.GetNumberOfCycles() <= 4
                    && uint64_t {batch.GetNumberOfCycles()} * batch.GetEncodedCycleSize() <= area.size(),
                "a batch fits its area");
    fuzz::Check(EncodesTo(batch, body, reader.Consumed(), 9), "a decoded batch encodes to the bytes it came from");
    KT850DriverProxy proxy;
    proxy.ReactToEvent(&batch);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const std::vector<uint8_t> body(data + 1, data + size);
    if (data[0] % 2 == 0)
        CycleData(body);
    else
        Batch(body);
    return 0;
}
