// The idle probe process: Sondrix's start-up and main loop, run in this process over the real
// object graph, against the fake serial-interface daemon (timing board and probe), the fake
// configuration service and the fake application PC. After a warm-up in which the probe and
// the PC connect, nothing happens for a window of 10 s; the benchmark reports the processor
// time the process used in that window as a share of one core, and the intervals between the
// starts of its steps (median and worst). "searching" runs without any peer: the probe side
// looks for the timing board and the link waits for a probe.
//
// It needs root for the test network and a /tmp of its own (the daemon's /tmp/serif):
//   sh tests/netns/run-in-netns.sh --private-tmp build/release/bench/probe/bench_sondrix_idle

#include "framework/util/temp_dir.h"
#include "peers/fake_peer_programs.h"
#include "peers/peer_program.h"
#include "peers/serif_daemon_process.h"
#include "probe/core/KSondrixProcess.h"
#include "probe/core/KSondrixSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kWarmUpMs = 4000;
const int kWindowMs = 10000;

const char* const kDaemonSocket = "/tmp/serif";

// Whether the socket appears within 10 s.
bool Listens(const char* path)
{
    for (int i = 0; i < 1000; ++i) {
        if (access(path, F_OK) == 0)
            return true;
        usleep(10000);
    }
    return false;
}

// The loop's own processor time: this thread's.
double ProcessorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int64_t MonotonicMs(Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// What the window saw.
struct Window {
    Clock::time_point start;
    Clock::time_point end;
    double processorStart = 0;
    double processorEnd = 0;
    std::vector<Clock::time_point> steps;
    bool started = false;
    bool ended = false;
};

// The real graph, with the starts of its steps taken down; it ends the run with a SIGINT once
// the window is over, as a user would.
class TimedGraph : public KSondrixGraph {
public:
    TimedGraph(std::unique_ptr<KSondrixGraph> real, Window& window, Clock::time_point begin)
        : real_(std::move(real)), window_(window), begin_(begin)
    {
    }

    int GoProbeSide() override
    {
        const Clock::time_point now = Clock::now();
        if (!window_.started && now - begin_ >= std::chrono::milliseconds(kWarmUpMs)) {
            window_.started = true;
            window_.start = now;
            window_.processorStart = ProcessorSeconds();
        }
        if (window_.started && !window_.ended) {
            window_.steps.push_back(now);
            if (now - window_.start >= std::chrono::milliseconds(kWindowMs)) {
                window_.ended = true;
                window_.end = now;
                window_.processorEnd = ProcessorSeconds();
                raise(SIGINT);
            }
        }
        return real_->GoProbeSide();
    }
    int GoLink() override { return real_->GoLink(); }

private:
    std::unique_ptr<KSondrixGraph> real_;
    Window& window_;
    const Clock::time_point begin_;
};

void SondrixIdle(benchmark::State& state)
{
    const bool withPeers = state.range(0) == 1;
    for (auto _ : state) {
        std::unique_ptr<framepeer::PeerProgram> daemon;
        std::unique_ptr<framepeer::PeerProgram> config;
        std::unique_ptr<framepeer::PeerProgram> pc;
        if (withPeers) {
            // The daemon prints several lines per step, which nothing reads while the loop runs:
            // they go nowhere, and its socket tells that it listens.
            daemon = std::make_unique<framepeer::PeerProgram>(
                "/bin/sh", std::vector<std::string> {"-c", "exec \"$0\" \"$@\" >/dev/null", serifpeer::FakeDaemonProgram(),
                                                     "--socket", kDaemonSocket, "-e", "probe serial 2345"});
            config = std::make_unique<framepeer::PeerProgram>(framepeer::FakeConfigServiceProgram(),
                                                              std::vector<std::string>());
            pc = std::make_unique<framepeer::PeerProgram>(framepeer::FakeApplicationPcProgram(),
                                                          std::vector<std::string> {"--time"});
            if (!config->WaitForLine("listening") || !pc->WaitForLine("listening") || !Listens(kDaemonSocket)) {
                state.SkipWithError("the fake peers did not start (run in the test network, see the head of this file)");
                return;
            }
        }

        TempDir work;
        work.Write("T850ProbeConfigNMB.xml", "<KArchiveXML version=\"2.0\"/>");
        char previous[4096];
        if (getcwd(previous, sizeof previous) == nullptr || chdir(work.Path().c_str()) != 0) {
            state.SkipWithError("no working directory");
            return;
        }

        Window window;
        const Clock::time_point begin = Clock::now();
        KSondrixProcess::Options options;
        options.build = [&window, begin](const KSondrixProcess::Setup& setup) -> std::unique_ptr<KSondrixGraph> {
            return std::make_unique<TimedGraph>(KSondrixProcess::BuildGraph(setup), window, begin);
        };
        KSondrixSignals::ClearInterrupt();
        const char* const argv[] = {"Sondrix", "0", nullptr};
        const int status = KSondrixProcess::Main(2, argv, options);
        KSondrixSignals::ClearInterrupt();
        const bool dumped = access("SondrixNMB.log", F_OK) == 0;
        if (chdir(previous) != 0) {
            state.SkipWithError("cannot return to the working directory");
            return;
        }

        if (status != 0 || !dumped || !window.ended || window.steps.size() < 2) {
            state.SkipWithError("the run did not end with its SIGINT dump");
            return;
        }
        if (withPeers) {
            // The window is idle only when both sides were connected before it and stayed so.
            const std::vector<framepeer::PeerProgram::Line> connected = pc->LinesStartingWith("probeConnected", 200);
            bool closedInWindow = false;
            for (const framepeer::PeerProgram::Line& closed : pc->LinesStartingWith("closed", 0))
                closedInWindow = closedInWindow || closed.time <= MonotonicMs(window.end);
            if (connected.size() != 1 || connected.front().time > MonotonicMs(window.start) || closedInWindow) {
                state.SkipWithError("the probe and the PC were not connected throughout the window");
                return;
            }
        }

        std::vector<double> intervals;
        for (std::size_t i = 1; i < window.steps.size(); ++i)
            intervals.push_back(std::chrono::duration<double, std::milli>(window.steps[i] - window.steps[i - 1]).count());
        std::sort(intervals.begin(), intervals.end());
        const double seconds = std::chrono::duration<double>(window.end - window.start).count();
        state.counters["core_percent"] = 100.0 * (window.processorEnd - window.processorStart) / seconds;
        state.counters["steps"] = static_cast<double>(window.steps.size());
        state.counters["step_median_ms"] = intervals[intervals.size() / 2];
        state.counters["step_worst_ms"] = intervals.back();
        state.counters["step_best_ms"] = intervals.front();
        state.counters["window_s"] = seconds;
    }
}

}

BENCHMARK(SondrixIdle)->ArgName("connected")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
