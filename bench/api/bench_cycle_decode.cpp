// A received cycle decoded in place into the driver proxy's objects, beside memcpy of the same
// body bytes: the cycle message that the proxy keeps as its receive template refers to one
// cycle object per controller and to camera 0's centroid, pixel and temperature records, and
// each decode overwrites them. The three cycles of cycle_kinds.h: the pose, the positions and
// the full cycle of four controllers with 20 markers each.
//
// The bodies come from the fake measuring driver's encoder, which is written from the wire
// layout alone; cycles n and n + 1 alternate, so that every decode changes what it writes.
// Each decode is checked (result, every byte taken, cycle number); after the loop the objects
// are encoded again and must give the last body byte for byte. A decode that allocates fails
// the benchmark (allocations are counted through a replaced global operator new).
//
// The full cycle's decode should reach at least a quarter of memcpy's bandwidth
// ("bytes_per_second").

#include "allocation_counter.h"
#include "api/cycle_kinds.h"
#include "api/data/KCycle6D.h"
#include "api/data/KCycleXYZ.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850CyclePixel.h"
#include "api/driver/KMessageDriver2DriverProxy_CycleData.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"
#include "peers/measuring_driver_cycles.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace benchcycles;

// The proxy's objects for a layout, made as InitialiseDriver makes them, and the receive
// template that refers to them.
class CycleObjects {
public:
    explicit CycleObjects(const framepeer::CycleLayout& layout)
    {
        const auto controllers = static_cast<uint16_t>(layout.cameraMasks.size());
        const auto markers = static_cast<uint16_t>(layout.markers);
        KCycleData* cycles[8] = {};
        KT850CycleCentroid* centroids[8] = {};
        KT850CyclePixel* pixels[8] = {};
        KT850CameraTemperature* temperatures[8] = {};
        for (int i = 0; i < controllers; ++i) {
            if (layout.requestedData & kPose)
                cycles_[i] = std::make_unique<KCycle6D>();
            else
                cycles_[i] = std::make_unique<KCycleXYZ>(markers);
            cycles[i] = cycles_[i].get();
            if (layout.requestedData & kCentroids)
                centroids[i] = (centroids_[i] = std::make_unique<KT850CycleCentroid>(markers)).get();
            if (layout.requestedData & kPixels)
                pixels[i] = (pixels_[i] = std::make_unique<KT850CyclePixel>(markers)).get();
            if (layout.requestedData & kTemperatures)
                temperatures[i] = (temperatures_[i] = std::make_unique<KT850CameraTemperature>()).get();
        }
        message_ = std::make_unique<KMessageDriver2DriverProxy_CycleData>(
            controllers, layout.cameraMasks.data(), layout.requestedData, cycles, centroids, pixels, temperatures);
    }

    KMessageDriver2DriverProxy_CycleData& Message() { return *message_; }
    const KCycleData& Cycle(int controller) const { return *cycles_[controller]; }

    // The body the objects encode to now.
    std::string Encoded() const
    {
        std::vector<uint8_t> bytes(message_->BodyLength());
        KMessageWriter writer(bytes.data(), bytes.size());
        if (message_->Encode(writer) != 0)
            return "";
        return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(writer.Written()));
    }

private:
    std::array<std::unique_ptr<KCycleData>, 8> cycles_;
    std::array<std::unique_ptr<KT850CycleCentroid>, 8> centroids_;
    std::array<std::unique_ptr<KT850CyclePixel>, 8> pixels_;
    std::array<std::unique_ptr<KT850CameraTemperature>, 8> temperatures_;
    std::unique_ptr<KMessageDriver2DriverProxy_CycleData> message_;
};

// Cycles 1000 and 1001 of the layout.
struct Bodies {
    explicit Bodies(const framepeer::CycleLayout& layout)
        : bytes {framepeer::CycleDataBody(layout, kFirst, false), framepeer::CycleDataBody(layout, kFirst + 1, false)}
    {
    }
    static constexpr uint16_t kFirst = 1000;
    std::string bytes[2];
};

const uint8_t* Data(const std::string& body)
{
    return reinterpret_cast<const uint8_t*>(body.data());
}

void BM_CycleDecodeInPlace(benchmark::State& state)
{
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    const framepeer::CycleLayout layout = LayoutOf(kind);
    const Bodies bodies(layout);
    CycleObjects objects(layout);
    KMessageDriver2DriverProxy_CycleData& message = objects.Message();
    const KCycleData& first = objects.Cycle(0);

    // The first decode may still make what the objects hold; the later ones must not.
    {
        KMessageReader reader(Data(bodies.bytes[1]), bodies.bytes[1].size());
        if (message.Decode(reader) != 0) {
            state.SkipWithError("the first body did not decode");
            return;
        }
    }

    const unsigned long before = allocations::Count();
    unsigned i = 0;
    for (auto _ : state) {
        const std::string& body = bodies.bytes[i & 1];
        KMessageReader reader(Data(body), body.size());
        if (message.Decode(reader) != 0 || reader.Remaining() != 0
            || first.GetCycleNumber() != Bodies::kFirst + (i & 1)) {
            state.SkipWithError("a body did not decode whole");
            break;
        }
        ++i;
    }
    const unsigned long made = allocations::Count() - before;
    if (made != 0) {
        state.SkipWithError(("decoding allocated " + std::to_string(made) + " times").c_str());
        return;
    }
    if (i != 0 && objects.Encoded() != bodies.bytes[(i - 1) & 1]) {
        state.SkipWithError("the objects do not hold the last body");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bodies.bytes[0].size()));
    state.counters["body_bytes"] = static_cast<double>(bodies.bytes[0].size());
}
BENCHMARK(BM_CycleDecodeInPlace)->DenseRange(0, 2);

void BM_CycleMemcpy(benchmark::State& state)
{
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    const Bodies bodies(LayoutOf(kind));
    std::vector<uint8_t> destination(bodies.bytes[0].size());
    unsigned i = 0;
    for (auto _ : state) {
        const std::string& body = bodies.bytes[i & 1];
        std::memcpy(destination.data(), body.data(), body.size());
        benchmark::ClobberMemory();
        ++i;
    }
    // The two bodies differ in their cycle numbers, right after the 7 + 2 N bytes of the head.
    const std::string& last = bodies.bytes[(i - 1) & 1];
    if (i != 0 && std::memcmp(destination.data(), last.data(), last.size()) != 0) {
        state.SkipWithError("the copy is not the last body");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bodies.bytes[0].size()));
    state.counters["body_bytes"] = static_cast<double>(bodies.bytes[0].size());
}
BENCHMARK(BM_CycleMemcpy)->DenseRange(0, 2);

}
