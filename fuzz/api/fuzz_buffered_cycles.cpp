// Buffered cycles as the client API hands them out: a batch's cycles are copied into a
// controller's buffer and each slot is decoded, on a reader bounded to the slot, into the driver
// proxy's objects. The layouts are those a measuring driver's devices give: the tests' fake
// driver (a thread of this process, so the target runs in the test network) reports controller
// 0 with its camera and controller 1 without one, and two proxies registered with it are
// initialised in a buffered mode, one for poses and one for marker positions, each with camera
// 0's centroids, pixels and temperatures.
//
// Input: a byte choosing the layout (bit 0: poses or markers), the controller (bit 1), whether
// the batch is the final one (bit 2) and the cycle size the batch states (bits 3 and 4: the
// buffer's own, one byte less, one byte more); then the batch's cycles. A batch of cycles of
// another size is refused whole and nothing is handed out; otherwise every cycle handed out came
// from a slot the batch filled whole, in order, and is the slot's cycle; a marker cycle never
// holds more markers than its slot has room for; a final batch's all-zero slot ends it.

#include "api/data/KCycleData.h"
#include "api/data/KCycleXYZ.h"
#include "api/driver/KCycleDataBuffer.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "fuzz_support.h"
#include "peers/measuring_driver_peer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kLayouts = 2;
constexpr uint16_t kLayoutFlags[kLayouts] = {0x2D, 0x1D};
constexpr int kBufferedLinear = 4;

// Proxies laid out once and kept for the process's life; the driver is gone by then.
KT850DriverProxy* proxies[kLayouts] = {};
// Each buffer's slot size as laid out: what a buffer tells later follows the objects, whose
// marker count a decoded cycle may change.
uint32_t slotSizes[kLayouts][2] = {};

void StartDriverAndLayOut()
{
    framepeer::DriverScript script;
    std::string error;
    if (!framepeer::ParseMeasuringDriverOptions(
            {"--controller", "C1,192.0.2.11,K1,192.0.2.21", "--controller", "C2,192.0.2.12"}, script, error))
        fuzz::Fail("the driver's options");
    int stop[2];
    if (pipe(stop) != 0)
        fuzz::Fail("no pipe to stop the driver");
    std::mutex mutex;
    std::condition_variable changed;
    bool listening = false;
    std::thread driver([&] {
        framepeer::RunMeasuringDriver(script, stop[0], [&](const std::string& line) {
            if (line.find("data listening") == std::string::npos)
                return;
            std::lock_guard<std::mutex> lock(mutex);
            listening = true;
            changed.notify_all();
        });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return listening; }))
            fuzz::Fail("the fake driver does not listen: run the target in the test network (run-in-netns.sh)");
    }
    for (int layout = 0; layout < kLayouts; ++layout) {
        auto* proxy = new KT850DriverProxy;
        KT850CycleSettings settings;
        settings.SetRequestedData(kLayoutFlags[layout]);
        settings.SetDataExchangeMode(kBufferedLinear);
        settings.SetPulsesToSendToStroberPort(0, 2);
        const KT850CameraSettings camera("");
        if (proxy->RegisterWithT850Driver("") != 0 || proxy->InitialiseDriver(&settings, &camera) != 0
            || !proxy->IsBufferedMode())
            fuzz::Fail("the fake driver refused a buffered layout: run the target in the test network");
        proxies[layout] = proxy;
        for (int controller = 0; controller < 2; ++controller)
            slotSizes[layout][controller] = proxy->GetCycleDataBuffer(controller)->GetEncodedCycleSize();
    }
    close(stop[1]);
    driver.join();
    close(stop[0]);
}

uint16_t LittleEndian16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartDriverAndLayOut();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const int layout = data[0] & 1;
    const int controller = (data[0] >> 1) & 1;
    const bool last = (data[0] & 4) != 0;
    KT850DriverProxy& proxy = *proxies[layout];
    KCycleDataBuffer& buffer = *proxy.GetCycleDataBuffer(controller);
    const uint32_t encoded = slotSizes[layout][controller];
    const int difference[] = {0, -1, 1, 0};
    const uint32_t stated = encoded + difference[(data[0] >> 3) & 3];
    const uint8_t* batch = data + 1;
    const uint32_t count = static_cast<uint32_t>((size - 1) / stated);

    const bool fits = stated == encoded && count <= buffer.GetCapacity();
    fuzz::Check((buffer.Fill(batch, count, stated, last) == 0) == fits,
                "a batch is refused exactly when its cycles are of another size or too many");
    const uint32_t whole = fits ? count : 0;
    uint32_t handedOut = 0;
    for (;;) {
        const uint8_t* slot = batch + std::size_t {handedOut} * encoded;
        const bool endMark
            = last && handedOut < whole && std::all_of(slot, slot + encoded, [](uint8_t b) { return b == 0; });
        fuzz::ClearErrors();
        const int result = buffer.NextBufferedCycle();
        fuzz::Check(endMark == (result == KCycleDataBuffer::kErrorEndOfBuffer),
                    "a final batch's all-zero slot, and only that, ends it");
        if (result != 0) {
            fuzz::Check(result == KCycleDataBuffer::kErrorAllCyclesRead || result == KCycleDataBuffer::kErrorEndOfBuffer
                            || result == KCycleDataBuffer::kErrorNextBufferedCycle,
                        "a buffered cycle fails with a code of its own");
            if (result == KCycleDataBuffer::kErrorAllCyclesRead)
                fuzz::Check(handedOut == whole, "every slot the batch filled is handed out");
            break;
        }
        fuzz::Check(handedOut < whole, "only slots the batch filled whole are handed out");
        const KCycleData* cycle = proxy.GetCycleObject(controller);
        fuzz::Check(cycle->GetCycleNumber() == LittleEndian16(slot), "the cycle handed out is its slot's");
        if (const auto* markers = dynamic_cast<const KCycleXYZ*>(cycle))
            fuzz::Check(4 + 24 * std::size_t(markers->GetNumberOfMarkers()) <= encoded,
                        "a marker cycle fits its slot");
        ++handedOut;
    }
    return 0;
}
