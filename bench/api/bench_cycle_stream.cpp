// Cycles per second end to end: an application of the client API's library (KOrvaneAPI
// through libOrvaneAPI.so) registered with the fake measuring driver (another process, over
// the test network's sockets), initialised for the exchange mode StreamAll, measuring, and
// taking cycle after cycle with NextCycle and reading it through the data views. The driver sends the cycles of one run as fast as the data connection takes them
// (a burst of as many cycles as the run has iterations), so the figure is what the client
// takes in, not the driver's cycle period. The two cycles of bench_cycle_decode
// (cycle_kinds.h): "6D" and "full".
//
// Each cycle is checked: NextCycle succeeds, controller 0's cycle number is one more than the
// one before and its pose or first marker can be read. "items_per_second" is cycles per second of wall time; "client_us" the
// client's processor time per cycle.
//
// It needs root for the test network:
//   sh tests/netns/run-in-netns.sh build/release/bench/api/bench_cycle_stream

#include "KData6D.h"
#include "KDataXYZ.h"
#include "KOrvaneAPI.h"
#include "api/cycle_kinds.h"
#include "framework/util/temp_dir.h"
#include "peers/measuring_driver_peer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace benchcycles;

// Cycles per run.
constexpr int kCycles[] = {20000, 4000};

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

std::string Failure(KOrvaneAPI& api, const char* step)
{
    return std::string(step) + " failed: " + std::to_string(api.GetLastErrorCode());
}

// Controller 0's pose or first marker, as the application reads them.
bool Readable(KOrvaneAPI& api, bool pose)
{
    KData* data = api.GetCycleData(0);
    if (pose) {
        double values[7];
        return static_cast<KData6D*>(data)->GetProbeWRTCamera(values);
    }
    double x = 0, y = 0, z = 0;
    return static_cast<KDataXYZ*>(data)->GetPosition(0, &x, &y, &z);
}

void BM_CyclesEndToEnd(benchmark::State& state)
{
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    Driver driver(kCycles[state.range(0)]);
    if (!driver.WaitFor("data listening")) {
        state.SkipWithError("the driver did not start");
        return;
    }

    KOrvaneAPI api;
    if (api.RegisterWithDriver("") != 0) {
        state.SkipWithError(Failure(api, "registration").c_str());
        return;
    }
    // Settings of the application's own, on the default ones written to a file of the run.
    TempDir directory;
    std::string file = directory / "settings.lmx";
    if (api.SetDefaultSettings(&file[0]) != 0) {
        state.SkipWithError(Failure(api, "default settings").c_str());
        return;
    }
    KSettings settings(api.GetSettings());
    settings.SetRequestedData(kind.requestedData);
    settings.SetCyclePeriod(20000);
    settings.SetDataExchangeMode(StreamAll);
    settings.SetMarkersOnPort(0, kind.markers);
    api.SetSettings(&settings);
    if (api.Initialise() != 0) {
        state.SkipWithError(Failure(api, "initialisation").c_str());
        return;
    }

    const bool pose = (kind.requestedData & kPose) != 0;
    const double processorBefore = ProcessorSeconds();
    long previous = -1;
    bool started = false;
    for (auto _ : state) {
        // Measuring starts inside the timed loop: the first cycles are not waiting yet.
        if (!started) {
            started = true;
            if (api.StartMeasurements() != 0) {
                state.SkipWithError(Failure(api, "start").c_str());
                break;
            }
        }
        if (api.NextCycle() != 0 || !Readable(api, pose)) {
            state.SkipWithError(Failure(api, "a cycle").c_str());
            break;
        }
        const long number = api.GetCycleData(0)->GetCycleNumber();
        if (previous >= 0 && number != ((previous + 1) & 0xFFFF)) {
            state.SkipWithError(("cycle " + std::to_string(number) + " after " + std::to_string(previous)).c_str());
            break;
        }
        previous = number;
    }
    const double processor = ProcessorSeconds() - processorBefore;
    if (api.StopMeasurements(false) != 0)
        state.SkipWithError(Failure(api, "stop").c_str());
    state.SetItemsProcessed(state.iterations());
    state.counters["client_us"] = benchmark::Counter(processor * 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CyclesEndToEnd)->Arg(0)->Iterations(kCycles[0])->Repetitions(5)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CyclesEndToEnd)->Arg(1)->Iterations(kCycles[1])->Repetitions(5)->UseRealTime()->Unit(benchmark::kMicrosecond);

}
