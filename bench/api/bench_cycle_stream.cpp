// Cycles per second end to end: the client API registered with the fake measuring driver
// (another process, over the test network's sockets), initialised for the exchange mode
// StreamAll, measuring and streaming, and the application taking cycle after cycle with
// NextCycle. The driver sends the cycles of one run as fast as the data connection takes them
// (a burst of as many cycles as the run has iterations), so the figure is what the client
// takes in, not the driver's cycle period. Two cycles, as in bench_cycle_decode: "6D" (one
// pose per controller) and "full" (24 markers per controller with positions, centroids,
// pixel windows and temperatures), each for two controllers.
//
// Each cycle is checked: NextCycle succeeds and controller 0's cycle number is one more than
// the one before. "items_per_second" is cycles per second of wall time; "client_us" the
// client's processor time per cycle.
//
// It needs root for the test network:
//   sh tests/netns/run-in-netns.sh build/release/bench/api/bench_cycle_stream

#include "api/data/KCycleData.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "error/KErrorHandler.h"
#include "peers/measuring_driver_peer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr uint16_t kPixels = 0x01;
constexpr uint16_t kCentroids = 0x04;
constexpr uint16_t kTemperatures = 0x08;
constexpr uint16_t kPositions = 0x10;
constexpr uint16_t kPose = 0x20;
constexpr int kStreamAll = 1;

constexpr int kCycles6D = 20000;
constexpr int kCyclesFull = 4000;

struct Kind {
    const char* name;
    uint16_t requestedData;
    uint16_t markers;
    int cycles;
};

const Kind kKinds[] = {
    {"6D", kPose, 6, kCycles6D},
    {"full", kPositions | kCentroids | kPixels | kTemperatures, 24, kCyclesFull},
};

// The fake driver with two controllers and their cameras, sending bursts of the given number
// of cycles. Only the lines a run waits for come back: one per cycle would fill the channel.
class Driver {
public:
    explicit Driver(int burst)
    {
        framepeer::DriverScript script;
        std::string error;
        framepeer::ParseMeasuringDriverOptions({"--controller", "C1001,192.0.2.11,K2001,192.0.2.21", "--controller",
                                                "C1002,192.0.2.12,K2002,192.0.2.22", "--stream-burst",
                                                std::to_string(burst)},
                                               script, error);
        process_ = std::make_unique<framepeer::PeerProcess>(-1, [script](framepeer::PeerContext& context) {
            return framepeer::RunMeasuringDriver(script, context.commandIn, [&context](const std::string& line) {
                if (line.find("listening") != std::string::npos || line.find("stream") != std::string::npos)
                    context.ReportTagged('L', line);
            });
        });
    }

    // Whether a line with the text comes within the time.
    bool WaitFor(const std::string& text, int timeoutMs = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            char tag = 0;
            std::string line;
            if (left <= 0 || !process_->ReadTaggedReport(tag, line, static_cast<int>(left)))
                return false;
            if (line.find(text) != std::string::npos)
                return true;
        }
    }

private:
    std::unique_ptr<framepeer::PeerProcess> process_;
};

double ProcessorSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string Failure(const char* step)
{
    return std::string(step) + " failed: " + std::to_string(KErrorHandler::GetInstance()->GetRootErrorCode());
}

void BM_CyclesEndToEnd(benchmark::State& state)
{
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    Driver driver(kind.cycles);
    if (!driver.WaitFor("data listening")) {
        state.SkipWithError("the driver did not start");
        return;
    }

    KT850DriverProxy proxy;
    KT850CycleSettings cycle;
    cycle.SetRequestedData(kind.requestedData);
    cycle.SetCyclePeriod(20000);
    cycle.SetDataExchangeMode(kStreamAll);
    cycle.SetPulsesToSendToStroberPort(0, kind.markers);
    const KT850CameraSettings camera;
    if (proxy.RegisterWithT850Driver("") != 0) {
        state.SkipWithError(Failure("registration").c_str());
        return;
    }
    if (proxy.InitialiseDriver(&cycle, &camera) != 0 || proxy.Initialise() != 0) {
        state.SkipWithError(Failure("initialisation").c_str());
        return;
    }
    if (proxy.StartMeasuring() != 0) {
        state.SkipWithError(Failure("start").c_str());
        return;
    }

    const double processorBefore = ProcessorSeconds();
    long previous = -1;
    bool started = false;
    for (auto _ : state) {
        // The stream starts inside the timed loop: the first cycles are not waiting yet.
        if (!started) {
            started = true;
            if (proxy.StartStream() != 0) {
                state.SkipWithError(Failure("the stream").c_str());
                break;
            }
        }
        if (proxy.NextCycle() != 0) {
            state.SkipWithError(Failure("a cycle").c_str());
            break;
        }
        const long number = proxy.GetCycleObject(0)->GetCycleNumber();
        if (previous >= 0 && number != ((previous + 1) & 0xFFFF)) {
            state.SkipWithError(("cycle " + std::to_string(number) + " after " + std::to_string(previous)).c_str());
            break;
        }
        previous = number;
    }
    const double processor = ProcessorSeconds() - processorBefore;
    if (proxy.StopStream() != 0 || proxy.StopMeasuring() != 0)
        state.SkipWithError(Failure("stop").c_str());
    state.SetItemsProcessed(state.iterations());
    state.counters["client_us"] = benchmark::Counter(processor * 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CyclesEndToEnd)->Arg(0)->Iterations(kCycles6D)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CyclesEndToEnd)->Arg(1)->Iterations(kCyclesFull)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMicrosecond);

}
