// The probe process: Sondrix's start-up and main loop, run in this process over the real object
// graph, against the fake serial-interface daemon (the timing board, with a probe on the NMB
// port or none), the fake configuration service and the fake application PC. After a warm-up
// in which whatever can connect has connected, a window follows. Each benchmark reports the
// processor time the loop used in the window as a share of one core and the intervals between
// the starts of its steps (median and worst), and, where the daemon runs, the polls and the
// commands it took from the process per second:
//
//   SondrixIdle/connected:1   the probe and the PC connected and nothing happening, for 10 s
//   SondrixIdle/connected:0   no peer at all: the probe side looks for the timing board and the
//                             link waits for a probe, for 10 s
//   SondrixNoProbe            the timing board there but no probe plugged in, for 20 s: the
//                             probe side asks the empty port for a probe again and again
//   SondrixButtonLatency      the probe and the PC connected; a probe button pressed and
//                             released 40 times at irregular moments, each press timed from
//                             the moment it goes to the daemon to the PC's receipt of its
//                             button event (median, worst and best)
//   SondrixHiccup/...         the probe and the PC connected; the daemon stalls for 0.3 s
//                             (stall:300) or 3 s (stall:3000), loses one return message
//                             (lost), or answers every message 250 ms late for 10 s (late);
//                             a press of a button made as the daemon answers in time again is
//                             timed to the PC's receipt of its event. Each checks that the
//                             process went on without building its objects anew, that the
//                             PC heard nothing but the press and that the daemon found every
//                             connection numbered as a new client's; the longest step
//                             interval is the time the hiccup held the loop
//   PauseFloor                a thread that only sleeps the longest pause between empty polls
//                             for the probe, for 5 s: what waking that often costs on this
//                             machine by itself, under SondrixNoProbe's share
//
// It needs root for the test network and a /tmp of its own (the daemon's /tmp/serif):
//   sh tests/netns/run-in-netns.sh --private-tmp build/release/bench/probe/bench_sondrix
// One benchmark alone: add --benchmark_filter=SondrixNoProbe.

#include "framework/util/temp_dir.h"
#include "peers/fake_peer_programs.h"
#include "peers/peer_program.h"
#include "peers/serif_daemon_process.h"
#include "probe/core/KSondrixProcess.h"
#include "probe/core/KSondrixSignals.h"
#include "probe/device/KTimingBoard.h"
#include "util/KTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using framepeer::PeerProgram;

const int kWarmUpMs = 4000;
const char* const kDaemonSocket = "/tmp/serif";
const char* const kDaemonLog = "daemon.log";

// The presses: so many, each held and followed by a pause of 150 to 350 ms, drawn from a fixed
// seed so that every run presses at the same moments, and these fall anywhere in the loop's
// 51 ms steps.
const int kPresses = 40;
const int kShortestHoldMs = 150;
const int kLongestHoldMs = 350;
const unsigned kPressSeed = 850;
// After the last release, the time its event has to reach the PC before the window ends.
const int kLastEventMs = 500;
// How long the press after a hiccup is held.
const int kHiccupPressMs = 6000;

struct Scenario {
    bool peers = true;
    std::vector<std::string> daemonLines;
    int windowMs = 10000;
    bool presses = false;
    // A line for the daemon as the window opens, and how long until it answers in time again;
    // a press then goes to the probe.
    std::string hiccup;
    int hiccupMs = 0;
};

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

// The milliseconds of the monotonic clock that the peers stamp their lines with.
int64_t MonotonicMs(Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// The daemon's standard input, written by the loop (its counts) and by the presser.
class DaemonInput {
public:
    explicit DaemonInput(PeerProgram* daemon) : daemon_(daemon) {}

    void Send(const std::string& line)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (daemon_)
            daemon_->Send(line);
    }

private:
    PeerProgram* daemon_;
    std::mutex mutex_;
};

// The polls and commands the daemon answered "count" with, in order, once there are as many
// as expected (within 5 s).
struct Count {
    double polls = 0;
    double commands = 0;
};

std::vector<Count> DaemonCounts(const std::string& log, std::size_t expected)
{
    std::vector<Count> counts;
    for (int attempt = 0; attempt < 500 && counts.size() < expected; ++attempt) {
        counts.clear();
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            unsigned long long polls = 0;
            unsigned long long commands = 0;
            if (std::sscanf(line.c_str(), "count polls=%llu commands=%llu", &polls, &commands) == 2)
                counts.push_back({static_cast<double>(polls), static_cast<double>(commands)});
        }
        if (counts.size() < expected)
            usleep(10000);
    }
    return counts;
}

// The lines of the daemon's log that start with the prefix.
std::vector<std::string> DaemonLinesStartingWith(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> found;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

// What the window saw.
struct Window {
    Clock::time_point start;
    Clock::time_point end;
    double processorStart = 0;
    double processorEnd = 0;
    std::vector<Clock::time_point> steps;
    std::atomic<bool> started {false};
    bool ended = false;
    // Set by the presser once its last press has had time to reach the PC.
    std::atomic<bool> pressesDone {false};
};

// The real graph, with the starts of its steps taken down. The window opens after the warm-up
// and closes after its length, once the presses (if any) are done; the daemon is asked for its
// counts at both ends. The run then ends with a SIGINT, as a user would end it.
class TimedGraph : public KSondrixGraph {
public:
    TimedGraph(std::unique_ptr<KSondrixGraph> real, const Scenario& scenario, Window& window, DaemonInput& daemon,
               Clock::time_point begin)
        : real_(std::move(real)), scenario_(scenario), window_(window), daemon_(daemon), begin_(begin)
    {
    }

    int GoProbeSide() override
    {
        const Clock::time_point now = Clock::now();
        if (!window_.started && now - begin_ >= std::chrono::milliseconds(kWarmUpMs)) {
            daemon_.Send("count");
            window_.start = now;
            window_.processorStart = ProcessorSeconds();
            window_.started = true;
        }
        if (window_.started && !window_.ended) {
            window_.steps.push_back(now);
            if (now - window_.start >= std::chrono::milliseconds(scenario_.windowMs)
                && ((!scenario_.presses && scenario_.hiccup.empty()) || window_.pressesDone)) {
                window_.ended = true;
                window_.end = now;
                window_.processorEnd = ProcessorSeconds();
                daemon_.Send("count");
                raise(SIGINT);
            }
        }
        return real_->GoProbeSide();
    }
    int GoLink() override { return real_->GoLink(); }

private:
    std::unique_ptr<KSondrixGraph> real_;
    const Scenario& scenario_;
    Window& window_;
    DaemonInput& daemon_;
    const Clock::time_point begin_;
};

// Presses and releases button 1 once the window has opened; the moments just before each press
// went to the daemon.
void Press(DaemonInput& daemon, Window& window, std::vector<int64_t>& pressed)
{
    while (!window.started)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::mt19937 random(kPressSeed);
    std::uniform_int_distribution<int> hold(kShortestHoldMs, kLongestHoldMs);
    for (int i = 0; i < kPresses; ++i) {
        pressed.push_back(MonotonicMs(Clock::now()));
        daemon.Send("probe press 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(hold(random)));
        daemon.Send("probe release 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(hold(random)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kLastEventMs));
    window.pressesDone = true;
}

// The hiccup as the window opens; once the daemon answers in time again, a press of button 1,
// held for longer than the probe side needs to read the buttons again after any of the hiccups.
// The moment just before the press went to the daemon.
void Hiccup(DaemonInput& daemon, Window& window, const Scenario& scenario, int64_t& pressed)
{
    while (!window.started)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    daemon.Send(scenario.hiccup);
    std::this_thread::sleep_for(std::chrono::milliseconds(scenario.hiccupMs));
    pressed = MonotonicMs(Clock::now());
    daemon.Send("probe press 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(kHiccupPressMs));
    daemon.Send("probe release 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(kLastEventMs));
    window.pressesDone = true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Run(benchmark::State& state, const Scenario& scenario)
{
    for (auto _ : state) {
        TempDir work;
        work.Write("T850ProbeConfigNMB.xml", "<KArchiveXML version=\"2.0\"/>");
        const std::string daemonLog = work / kDaemonLog;
        std::unique_ptr<PeerProgram> daemon;
        std::unique_ptr<PeerProgram> config;
        std::unique_ptr<PeerProgram> pc;
        if (scenario.peers) {
            // The daemon writes several lines per step, which nothing reads while the loop runs:
            // they go to a file, read afterwards for its counts, and its socket tells that it
            // listens.
            std::vector<std::string> arguments {"-c", "log=$1; shift; exec \"$0\" \"$@\" >\"$log\"",
                                                serifpeer::FakeDaemonProgram(), daemonLog, "--socket", kDaemonSocket,
                                                "--stdin"};
            for (const std::string& line : scenario.daemonLines) {
                arguments.push_back("-e");
                arguments.push_back(line);
            }
            daemon = std::make_unique<PeerProgram>("/bin/sh", arguments);
            config = std::make_unique<PeerProgram>(framepeer::FakeConfigServiceProgram(), std::vector<std::string>());
            pc = std::make_unique<PeerProgram>(framepeer::FakeApplicationPcProgram(), std::vector<std::string> {"--time"});
            if (!config->WaitForLine("listening") || !pc->WaitForLine("listening") || !Listens(kDaemonSocket)) {
                state.SkipWithError("the fake peers did not start (run in the test network, see the head of this file)");
                return;
            }
        }

        char previous[4096];
        if (getcwd(previous, sizeof previous) == nullptr || chdir(work.Path().c_str()) != 0) {
            state.SkipWithError("no working directory");
            return;
        }

        Window window;
        DaemonInput input(daemon.get());
        std::vector<int64_t> pressed;
        int64_t pressedAfterHiccup = 0;
        std::thread presser;
        if (scenario.presses)
            presser = std::thread(Press, std::ref(input), std::ref(window), std::ref(pressed));
        else if (!scenario.hiccup.empty())
            presser = std::thread(Hiccup, std::ref(input), std::ref(window), std::cref(scenario), std::ref(pressedAfterHiccup));
        const Clock::time_point begin = Clock::now();
        KSondrixProcess::Options options;
        options.build = [&](const KSondrixProcess::Setup& setup) -> std::unique_ptr<KSondrixGraph> {
            return std::make_unique<TimedGraph>(KSondrixProcess::BuildGraph(setup), scenario, window, input, begin);
        };
        KSondrixSignals::ClearEndRequest();
        const char* const argv[] = {"Sondrix", "0", nullptr};
        const int status = KSondrixProcess::Main(2, argv, options);
        KSondrixSignals::ClearEndRequest();
        // A loop that ended before its window leaves the presser waiting for it.
        window.started = true;
        if (presser.joinable())
            presser.join();
        const bool dumped = access("SondrixNMB.log", F_OK) == 0;
        if (chdir(previous) != 0) {
            state.SkipWithError("cannot return to the working directory");
            return;
        }

        if (status != 0 || !dumped || !window.ended || window.steps.size() < 2) {
            state.SkipWithError("the run did not end with its SIGINT dump");
            return;
        }
        const double seconds = std::chrono::duration<double>(window.end - window.start).count();
        if (scenario.peers) {
            const bool probe = !scenario.daemonLines.empty();
            const std::vector<PeerProgram::Line> connected = pc->LinesStartingWith("probeConnected", 200);
            if (probe) {
                // The probe and the PC connected before the window and stayed so.
                bool closedInWindow = false;
                for (const PeerProgram::Line& closed : pc->LinesStartingWith("closed", 0))
                    closedInWindow = closedInWindow || closed.time <= MonotonicMs(window.end);
                if (connected.size() != 1 || connected.front().time > MonotonicMs(window.start) || closedInWindow) {
                    state.SkipWithError("the probe and the PC were not connected throughout the window");
                    return;
                }
            } else if (!connected.empty()) {
                state.SkipWithError("a probe was reported where none is plugged in");
                return;
            }
            const std::vector<Count> counts = DaemonCounts(daemonLog, 2);
            if (counts.size() != 2 || counts[1].commands <= counts[0].commands) {
                state.SkipWithError("the daemon took no command in the window, or did not count");
                return;
            }
            state.counters["polls_per_s"] = (counts[1].polls - counts[0].polls) / seconds;
            state.counters["commands_per_s"] = (counts[1].commands - counts[0].commands) / seconds;
        }
        if (!scenario.hiccup.empty()) {
            const std::vector<PeerProgram::Line> events = pc->LinesStartingWith("buttonEvent", 200);
            if (!pc->LinesStartingWith("error", 0).empty() || !pc->LinesStartingWith("probeDisconnected", 0).empty()) {
                state.SkipWithError("the PC heard of the hiccup");
                return;
            }
            if (events.empty() || events.front().text.find(" button=1 event=0") == std::string::npos
                || events.front().time < pressedAfterHiccup) {
                state.SkipWithError("the press after the hiccup did not reach the PC as the first button event");
                return;
            }
            if (!DaemonLinesStartingWith(daemonLog, "command out of turn").empty()) {
                state.SkipWithError("a connection to the daemon was not numbered as a new client's");
                return;
            }
            state.counters["press_after_hiccup_ms"] = static_cast<double>(events.front().time - pressedAfterHiccup);
            state.counters["daemon_connections"] =
                static_cast<double>(DaemonLinesStartingWith(daemonLog, "client connected").size());
        }
        if (scenario.presses) {
            std::vector<int64_t> events;
            for (const PeerProgram::Line& event : pc->LinesStartingWith("buttonEvent", 200))
                if (event.text.find(" button=1 event=0") != std::string::npos)
                    events.push_back(event.time);
            if (events.size() != pressed.size()) {
                state.SkipWithError("not every press reached the PC as one press event");
                return;
            }
            std::vector<double> latencies;
            for (std::size_t i = 0; i < events.size(); ++i)
                latencies.push_back(static_cast<double>(events[i] - pressed[i]));
            if (*std::min_element(latencies.begin(), latencies.end()) < 0) {
                state.SkipWithError("a press event reached the PC before its press");
                return;
            }
            state.counters["presses"] = static_cast<double>(latencies.size());
            state.counters["press_to_pc_median_ms"] = Median(latencies);
            state.counters["press_to_pc_worst_ms"] = *std::max_element(latencies.begin(), latencies.end());
            state.counters["press_to_pc_best_ms"] = *std::min_element(latencies.begin(), latencies.end());
        }

        std::vector<double> intervals;
        for (std::size_t i = 1; i < window.steps.size(); ++i)
            intervals.push_back(std::chrono::duration<double, std::milli>(window.steps[i] - window.steps[i - 1]).count());
        state.counters["core_percent"] = 100.0 * (window.processorEnd - window.processorStart) / seconds;
        state.counters["steps"] = static_cast<double>(window.steps.size());
        state.counters["step_median_ms"] = Median(intervals);
        state.counters["step_worst_ms"] = *std::max_element(intervals.begin(), intervals.end());
        state.counters["window_s"] = seconds;
    }
}

void SondrixIdle(benchmark::State& state)
{
    Scenario scenario;
    scenario.peers = state.range(0) == 1;
    scenario.daemonLines = {"probe serial 2345"};
    Run(state, scenario);
}

void SondrixNoProbe(benchmark::State& state)
{
    Scenario scenario;
    scenario.windowMs = 20000;
    Run(state, scenario);
}

void SondrixButtonLatency(benchmark::State& state)
{
    Scenario scenario;
    scenario.daemonLines = {"probe serial 2345"};
    scenario.windowMs = 0;
    scenario.presses = true;
    Run(state, scenario);
}

void SondrixHiccup(benchmark::State& state, const std::string& hiccup, int hiccupMs)
{
    Scenario scenario;
    scenario.daemonLines = {"probe serial 2345"};
    scenario.windowMs = hiccupMs + kHiccupPressMs + kLastEventMs;
    scenario.hiccup = hiccup;
    scenario.hiccupMs = hiccupMs;
    Run(state, scenario);
}

void PauseFloor(benchmark::State& state)
{
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double processorStart = ProcessorSeconds();
        int pauses = 0;
        while (Clock::now() - start < std::chrono::seconds(5)) {
            KSleep(KTimingBoard::kLongestEmptyPollPauseMilliseconds);
            ++pauses;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["core_percent"] = 100.0 * (ProcessorSeconds() - processorStart) / seconds;
        state.counters["pauses_per_s"] = pauses / seconds;
    }
}

}

BENCHMARK(SondrixIdle)->ArgName("connected")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(SondrixNoProbe)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(SondrixButtonLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(SondrixHiccup, stall:300, "stall 300", 300)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(SondrixHiccup, stall:3000, "stall 3000", 3000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(SondrixHiccup, lost, "once return lost", 0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(SondrixHiccup, late, "late 250 10000", 10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(PauseFloor)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
