// The client API's cost per streamed cycle, end to end, beside the cost of receiving the same
// bytes with a plain socket (the limit).
//
// BM_CyclesEndToEnd: an application of the client API's library (KOrvaneAPI through
// libOrvaneAPI.so) registered with the fake measuring driver (another process, over the test
// network's sockets), initialised for the exchange mode StreamAll, measuring, and taking cycle
// after cycle with NextCycle and reading it through the data views. The driver sends the cycles
// of a run as one burst, as fast as the data connection takes them, composed into one buffer
// and written in pieces of 64 KiB: it spends less processor time per cycle than the client
// ("driver_us"), so the client is the one that keeps the pace. Every cycle is checked:
// NextCycle succeeds, controller 0's cycle number is one more than the one before and its pose
// or first marker can be read; the loop must not allocate.
//
// BM_PlainSocketReceive: a plain socket with the data connection's options takes the same
// cycles, composed and written by the same code, the way the client's network object takes
// them: a read into a buffer of one maximum message length first, a wait for readability only
// when nothing is there, whole frames taken off the buffer. Each frame is checked (class,
// length, cycle number).
//
// BM_PollsThroughAHiccup: the same application polls (NextCycle every 10 ms, no stream) through a
// hiccup of the data connection from the driver's 20th nextCycle on: that nextCycle's cycle held
// back 600 ms (the answers on time), every cycle 150 ms after its answer for 0.7 s or for 12 s,
// the data connection stalled for 2 s, or that nextCycle's cycle lost. "failed_polls" counts the
// polls that failed, "recovery_ms" is the time from the start of the first of them to the end of
// the first poll that succeeded after it. The 12 s spell and the lost cycle keep the polls out of
// step past their bound: "given_up_ms" is the time from the start of the first failed poll to the
// end of the first that failed with 4001 (the data connection given up); the application then
// registers again (the registration waits 2 s for more drivers), and recovery_ms includes that.
// Every poll that succeeds must hand out the cycle the driver sent for it, and once one has
// succeeded after the hiccup, the next 20 (10 after a new registration) must succeed too.
//
// BM_PollRoundTrip: the same application polls (NextCycle without a stream) 2000 times back to
// back; each poll must hand out the cycle after the one before. BM_CommandRoundTrip: a plain
// request and its answer over the same connection, 2000 times (RunUnitTests, acknowledged at
// once); each must succeed. Both report the median and the 99th percentile of the round trips
// ("median_us", "p99_us"), their ratio and the longest.
//
// Counters: "client_us" and "limit_us" are the processor time per cycle of the receiving thread
// (CLOCK_THREAD_CPUTIME_ID), "driver_us" the driver's processor time per cycle of its burst;
// "items_per_second" is cycles per second of wall time. The client should spend at most twice
// the limit on the positions and the full cycles. The three cycles are those of cycle_kinds.h.
//
// It needs root for the test network; pinned to one processor for steady figures:
//   sh tests/netns/run-in-netns.sh taskset -c 5 build/release/bench/api/bench_cycle_stream

#include "allocation_counter.h"
#include "KData6D.h"
#include "KDataXYZ.h"
#include "KOrvaneAPI.h"
#include "api/cycle_kinds.h"
#include "framework/util/temp_dir.h"
#include "peers/measuring_driver_cycles.h"
#include "peers/measuring_driver_peer.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace benchcycles;

// Cycles per run, by kind.
constexpr int kCycles[] = {40000, 20000, 3000};

// The client API's data connection: its receive buffer, and its longest message.
constexpr int kReceiveBufferSize = 131070;
constexpr std::size_t kMessageLength = 65535;
constexpr uint16_t kCycleDataClass = 295;

double ThreadProcessorSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The controllers the driver reports: each with its camera.
std::vector<std::string> ControllerOptions()
{
    std::vector<std::string> options;
    for (int c = 1; c <= kControllers; ++c)
        options.insert(options.end(), {"--controller", "C100" + std::to_string(c) + ",192.0.2.1" + std::to_string(c)
                                                           + ",K200" + std::to_string(c) + ",192.0.2.2"
                                                           + std::to_string(c)});
    return options;
}

// The fake driver with the options beside its controllers. Only the lines a run waits for or
// counts come back (those with one of the words): one per piece of a burst would fill the channel.
class Driver {
public:
    Driver(const std::vector<std::string>& extra, std::vector<std::string> words)
    {
        framepeer::DriverScript script;
        std::string error;
        std::vector<std::string> options = ControllerOptions();
        options.insert(options.end(), extra.begin(), extra.end());
        framepeer::ParseMeasuringDriverOptions(options, script, error);
        words.push_back("listening");
        process_ = std::make_unique<framepeer::PeerProcess>(-1, [script, words](framepeer::PeerContext& context) {
            return framepeer::RunMeasuringDriver(script, context.commandIn, [&](const std::string& line) {
                for (const std::string& word : words) {
                    if (line.find(word) != std::string::npos) {
                        context.ReportTagged('L', line);
                        return;
                    }
                }
            });
        });
    }

    // Sending bursts of the given number of cycles.
    explicit Driver(int burst) : Driver({"--stream-burst", std::to_string(burst)}, {"stream"}) {}

    // The lines with the text among those that have come, waiting for no more.
    std::size_t CountComeLines(const std::string& text)
    {
        char tag = 0;
        std::string line;
        while (process_->ReadTaggedReport(tag, line, 1))
            counted_ += line.find(text) != std::string::npos ? 1 : 0;
        return counted_;
    }

    // The first line with the text that comes within the time; "" when none does.
    std::string WaitFor(const std::string& text, int timeoutMs = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            char tag = 0;
            std::string line;
            if (!process_->ReadTaggedReport(tag, line, framepeer::RemainingMs(deadline)))
                return "";
            if (line.find(text) != std::string::npos)
                return line;
        }
    }

private:
    std::unique_ptr<framepeer::PeerProcess> process_;
    std::size_t counted_ = 0;
};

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

// Registers, sets the kind's settings and initialises; "" or what failed.
std::string Prepare(KOrvaneAPI& api, const Kind& kind, const std::string& file)
{
    if (api.RegisterWithDriver("") != 0)
        return Failure(api, "registration");
    std::string name = file;
    if (api.SetDefaultSettings(&name[0]) != 0)
        return Failure(api, "default settings");
    KSettings settings(api.GetSettings());
    settings.SetRequestedData(kind.requestedData);
    settings.SetCyclePeriod(20000);
    settings.SetDataExchangeMode(StreamAll);
    settings.SetMarkersOnPort(0, kind.markers);
    api.SetSettings(&settings);
    if (api.Initialise() != 0)
        return Failure(api, "initialisation");
    return "";
}

// The driver listening, and the application registered with it and initialised for the kind
// (its settings file in the directory); false, with the benchmark skipped, when either failed.
bool Ready(benchmark::State& state, Driver& driver, KOrvaneAPI& api, const Kind& kind, const TempDir& directory)
{
    if (driver.WaitFor("data listening").empty()) {
        state.SkipWithError("the driver did not start");
        return false;
    }
    const std::string prepared = Prepare(api, kind, directory / "settings.lmx");
    if (!prepared.empty()) {
        state.SkipWithError(prepared.c_str());
        return false;
    }
    return true;
}

// Whether controller 0's cycle is the one after the previous, which it then becomes; the
// benchmark is skipped when it is not.
bool FollowsOn(benchmark::State& state, KOrvaneAPI& api, long& previous)
{
    const long number = api.GetCycleData(0)->GetCycleNumber();
    if (number != ((previous + 1) & 0xFFFF)) {
        state.SkipWithError(("cycle " + std::to_string(number) + " after " + std::to_string(previous)).c_str());
        return false;
    }
    previous = number;
    return true;
}

// The number after the word in the line, -1 without one.
long long NumberAfter(const std::string& line, const std::string& word)
{
    const std::size_t at = line.find(word);
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + word.size());
}

void BM_CyclesEndToEnd(benchmark::State& state)
{
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    // One cycle more than the timed ones: the first is taken before the clock starts.
    Driver driver(static_cast<int>(state.max_iterations) + 1);
    KOrvaneAPI api;
    TempDir directory;
    if (!Ready(state, driver, api, kind, directory))
        return;
    const bool pose = (kind.requestedData & kPose) != 0;
    if (api.StartMeasurements() != 0 || api.NextCycle() != 0 || !Readable(api, pose)) {
        state.SkipWithError(Failure(api, "start").c_str());
        return;
    }

    long previous = api.GetCycleData(0)->GetCycleNumber();
    const unsigned long allocationsBefore = allocations::Count();
    const double processorBefore = ThreadProcessorSeconds();
    for (auto _ : state) {
        if (api.NextCycle() != 0 || !Readable(api, pose)) {
            state.SkipWithError(Failure(api, "a cycle").c_str());
            break;
        }
        if (!FollowsOn(state, api, previous))
            break;
    }
    const double processor = ThreadProcessorSeconds() - processorBefore;
    const unsigned long made = allocations::Count() - allocationsBefore;
    const long long driverUs = NumberAfter(driver.WaitFor("stream burst sent"), "processor ");
    if (api.StopMeasurements(false) != 0)
        state.SkipWithError(Failure(api, "stop").c_str());
    if (made != 0)
        state.SkipWithError(("the cycles allocated " + std::to_string(made) + " times").c_str());
    const auto cycles = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["client_us"] = benchmark::Counter(processor * 1e6 / cycles);
    state.counters["driver_us"] = benchmark::Counter(static_cast<double>(driverUs) / (cycles + 1));
}

// Where controller 0's cycle number stands in a CycleData frame: behind the header, the head and
// the masks.
constexpr std::size_t kCycleNumberAt = 8 + 5 + 2 * kControllers;

// The sender of BM_PlainSocketReceive: the kind's cycles from 1 on, composed and written as
// the fake driver writes a burst.
int SendCycles(framepeer::PeerContext& context, const framepeer::CycleLayout& layout, int count)
{
    const int connection = framepeer::AcceptOne(context.descriptor, 10000);
    if (connection < 0)
        return 1;
    std::string frames;
    for (int n = 1; n <= count; ++n) {
        framepeer::AppendCycleDataFrame(frames, layout, static_cast<uint16_t>(n), false, static_cast<uint16_t>(n));
        if (frames.size() < framepeer::kCycleBurstWriteBytes && n < count)
            continue;
        if (!framepeer::WriteAll(connection, frames))
            return 1;
        frames.clear();
    }
    framepeer::WaitForClose(connection, 10000);
    close(connection);
    return 0;
}

// The bytes of a stream socket as whole frames, taken the way the client's network object
// takes them: a read first, a wait only when the read finds nothing.
class FrameReceiver {
public:
    explicit FrameReceiver(int descriptor) : descriptor_(descriptor), buffer_(kMessageLength) {}

    // The next whole frame; null when the connection ends or fails.
    const uint8_t* Next()
    {
        read_ += frameLength_;
        frameLength_ = 0;
        for (;;) {
            const std::size_t unread = written_ - read_;
            if (unread >= 2) {
                const std::size_t total = buffer_[read_] | buffer_[read_ + 1] << 8;
                if (total < 8)
                    return nullptr;
                if (unread >= total) {
                    frameLength_ = total;
                    return &buffer_[read_];
                }
            }
            if (read_ != 0) {
                std::memmove(buffer_.data(), buffer_.data() + read_, unread);
                read_ = 0;
                written_ = unread;
            }
            const ssize_t n = recv(descriptor_, buffer_.data() + written_, buffer_.size() - written_, MSG_DONTWAIT);
            if (n > 0) {
                written_ += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return nullptr;
            pollfd readable {descriptor_, POLLIN, 0};
            if (poll(&readable, 1, 10000) != 1)
                return nullptr;
        }
    }

private:
    int descriptor_;
    std::vector<uint8_t> buffer_;
    std::size_t read_ = 0;
    std::size_t written_ = 0;
    std::size_t frameLength_ = 0;
};

void BM_PlainSocketReceive(benchmark::State& state)
{
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    const framepeer::CycleLayout layout = LayoutOf(kind);

    uint16_t port = 0;
    const int listener = framepeer::ListenLoopback(0, port);
    const int count = static_cast<int>(state.max_iterations);
    framepeer::PeerProcess sender(
        listener, [layout, count](framepeer::PeerContext& context) { return SendCycles(context, layout, count); });
    const int connection = framepeer::ConnectLoopback(port, 10000);
    const int on = 1;
    if (connection < 0 || setsockopt(connection, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferSize, sizeof kReceiveBufferSize) != 0
        || setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        state.SkipWithError("no connection to the sender");
        return;
    }

    FrameReceiver receiver(connection);
    uint16_t expected = 0;
    const double processorBefore = ThreadProcessorSeconds();
    for (auto _ : state) {
        const uint8_t* frame = receiver.Next();
        ++expected;
        if (!frame || (frame[2] | frame[3] << 8) != kCycleDataClass
            || static_cast<uint16_t>(frame[kCycleNumberAt] | frame[kCycleNumberAt + 1] << 8) != expected) {
            state.SkipWithError(("cycle " + std::to_string(expected) + " did not come whole").c_str());
            break;
        }
    }
    const double processor = ThreadProcessorSeconds() - processorBefore;
    close(connection);
    sender.Finish();
    state.SetItemsProcessed(state.iterations());
    state.counters["limit_us"] = benchmark::Counter(processor * 1e6 / static_cast<double>(state.iterations()));
}

// A hiccup of the data connection while an application polls (NextCycle every 10 ms, without a
// stream), from the driver's 20th nextCycle on. The first ones end by themselves; the last two
// keep the polls out of step past their bound and cost the data connection.
struct Hiccup {
    const char* name;
    std::vector<std::string> options;
    bool givesUp;
};

const Hiccup kHiccups[] = {
    {"cycle held back 600 ms", {"--on", "279#20=ack,late:600,cycle"}, false},
    {"cycles 150 ms late for 0.7 s", {"--late-spell", "20:700:150"}, false},
    {"data connection stalled 2 s", {"--on", "279#20=stall:2000,ack"}, false},
    {"cycles 150 ms late for 12 s", {"--late-spell", "20:12000:150"}, true},
    {"cycle lost", {"--on", "279#20=ack,lost"}, true},
};

void BM_PollsThroughAHiccup(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Hiccup& hiccup = kHiccups[state.range(0)];
    state.SetLabel(hiccup.name);
    Driver driver(hiccup.options, {"command received 279 "});
    KOrvaneAPI api;
    TempDir directory;
    if (!Ready(state, driver, api, kKinds[1], directory))
        return;
    // After a new registration the driver's script begins anew: its 20th nextCycle there is
    // the hiccup's again.
    const int pollsAfter = hiccup.givesUp ? 10 : 20;
    const auto since = [](Clock::time_point start, Clock::time_point end) {
        return std::chrono::duration<double, std::milli>(end - start).count();
    };
    int failedPolls = 0;
    double recoveryMs = 0;
    double givenUpMs = 0;
    for (auto _ : state) {
        std::optional<Clock::time_point> firstFailure;
        bool givenUp = false;
        int after = 0;
        for (int poll = 1; after < pollsAfter; ++poll) {
            if (poll > 3000) {
                state.SkipWithError("the polls did not come back");
                break;
            }
            const Clock::time_point start = Clock::now();
            const int result = api.NextCycle();
            const Clock::time_point end = Clock::now();
            // The driver numbers the cycle of every nextCycle in turn.
            const std::size_t asked = driver.CountComeLines("command received 279 ");
            if (result == 0) {
                if (static_cast<std::size_t>(api.GetCycleData(0)->GetCycleNumber()) != asked) {
                    state.SkipWithError(("poll " + std::to_string(poll) + " was handed another poll's cycle").c_str());
                    break;
                }
                if (firstFailure && after++ == 0)
                    recoveryMs = since(*firstFailure, end);
            } else if (api.GetLastErrorCode() == 4001 && hiccup.givesUp && !givenUp && after == 0) {
                // The data connection given up: every NextCycle fails at once until the
                // application registers again.
                givenUp = true;
                givenUpMs = since(*firstFailure, end);
                if (api.RegisterWithDriver("") != 0) {
                    state.SkipWithError(Failure(api, "the registration after the connection was given up").c_str());
                    break;
                }
            } else {
                if (after > 0 || api.GetLastErrorCode() == 4001) {
                    state.SkipWithError(Failure(api, "a poll after the hiccup").c_str());
                    break;
                }
                if (!firstFailure)
                    firstFailure = start;
                ++failedPolls;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (hiccup.givesUp && !givenUp)
            state.SkipWithError("the data connection was not given up");
    }
    state.counters["failed_polls"] = benchmark::Counter(failedPolls);
    state.counters["recovery_ms"] = benchmark::Counter(recoveryMs);
    if (hiccup.givesUp)
        state.counters["given_up_ms"] = benchmark::Counter(givenUpMs);
}

// Polls back to back, and plain commands. A poll is the request nextCycle on the command
// connection, its acknowledgement there and its cycle on the data connection; after every
// thirteenth cycle (the acknowledge window of 100 cycles, an eighth of it and one) the client
// first tells the driver how many cycles it took (CycleDataReceived), a message that waits for no
// answer.
constexpr int kPolls = 2000;

// Times the call (a round trip of the library: 0 for success) once per iteration, each checked
// afterwards, untimed (false: the benchmark was skipped); then reports the median and the 99th
// percentile of the round trips, in microseconds, their ratio and the longest.
template <class Call, class Check>
void TimeRoundTrips(benchmark::State& state, KOrvaneAPI& api, const char* what, Call call, Check check)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> microseconds;
    microseconds.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const int result = call();
        microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (result != 0) {
            state.SkipWithError(Failure(api, what).c_str());
            break;
        }
        if (!check())
            break;
    }
    if (microseconds.empty())
        return;
    std::sort(microseconds.begin(), microseconds.end());
    const double median = microseconds[microseconds.size() / 2];
    const double p99 = microseconds[(microseconds.size() * 99 + 99) / 100 - 1];
    state.counters["median_us"] = benchmark::Counter(median);
    state.counters["p99_us"] = benchmark::Counter(p99);
    state.counters["p99_over_median"] = benchmark::Counter(p99 / median);
    state.counters["max_us"] = benchmark::Counter(microseconds.back());
}

// NextCycle outside a stream, through the library and the fake measuring driver: each must
// succeed with the cycle after the one before.
void BM_PollRoundTrip(benchmark::State& state)
{
    state.SetLabel(kKinds[0].name);
    Driver driver({}, {});
    KOrvaneAPI api;
    TempDir directory;
    if (!Ready(state, driver, api, kKinds[0], directory))
        return;
    if (api.NextCycle() != 0) {
        state.SkipWithError(Failure(api, "the first poll").c_str());
        return;
    }
    long previous = api.GetCycleData(0)->GetCycleNumber();
    TimeRoundTrips(
        state, api, "a poll", [&api] { return api.NextCycle(); },
        [&] { return FollowsOn(state, api, previous); });
}

// A plain request and its answer over the same connection, through the library: RunUnitTests,
// which the fake driver acknowledges at once; each must succeed (its acknowledgement names the
// command).
void BM_CommandRoundTrip(benchmark::State& state)
{
    Driver driver({}, {});
    KOrvaneAPI api;
    TempDir directory;
    if (!Ready(state, driver, api, kKinds[0], directory))
        return;
    TimeRoundTrips(
        state, api, "a command", [&api] { return api.RunUnitTests(); }, [] { return true; });
}

// Wall time for the cycles per second: the processor times are counters of their own.
void Timed(benchmark::internal::Benchmark* benchmark)
{
    benchmark->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_CyclesEndToEnd)->Arg(0)->Iterations(kCycles[0])->Apply(Timed);
BENCHMARK(BM_CyclesEndToEnd)->Arg(1)->Iterations(kCycles[1])->Apply(Timed);
BENCHMARK(BM_CyclesEndToEnd)->Arg(2)->Iterations(kCycles[2])->Apply(Timed);
BENCHMARK(BM_PlainSocketReceive)->Arg(0)->Iterations(kCycles[0])->Apply(Timed);
BENCHMARK(BM_PlainSocketReceive)->Arg(1)->Iterations(kCycles[1])->Apply(Timed);
BENCHMARK(BM_PlainSocketReceive)->Arg(2)->Iterations(kCycles[2])->Apply(Timed);
BENCHMARK(BM_PollRoundTrip)->Iterations(kPolls)->Apply(Timed);
BENCHMARK(BM_CommandRoundTrip)->Iterations(kPolls)->Apply(Timed);
BENCHMARK(BM_PollsThroughAHiccup)
    ->DenseRange(0, static_cast<int>(std::size(kHiccups)) - 1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}
