// The event-log dumps over a full ring, as the interrupt signal takes them, and the Base64 of
// the ring alone.
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "util/KBase64.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Logs as many events as the ring has slots, so it is full however few were logged before.
void FillRing()
{
    // The names go under the class number 1421 and timing point 1 that the events below carry.
    KLogger::RegisterClassName(1421, "KConnectionToProbe");
    KLogger::RegisterTimingPointName(1421, 1, "Go()");
    const uint32_t capacity = KLogger::GetInstance()->GetCapacity();
    // Kinds alternate and identities step by 36: i = 0 logs a construction with 0, i = 1 a timing
    // point with 36.
    for (uint32_t i = 0; i < capacity; ++i)
        KLogger::LogEvent(i % 2 ? kLogTimingPoint : kLogConstruction, 0, 1421, 1, i * 36, 0);
}

// An empty TMPDIR counts as unset; process 4321 then gets /tmp/bench_dump.log.4321, so concurrent
// runs do not share a file.
std::string DumpPath(const char* name)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/" + name + "." + std::to_string(::getpid());
}

void BM_Base64Ring(benchmark::State& state)
{
    const KLogger* logger = KLogger::GetInstance();
    // The whole capacity is encoded, however many events were logged.
    const std::size_t bytes = sizeof(KLogRecord) * logger->GetCapacity();
    for (auto _ : state)
        benchmark::DoNotOptimize(KBase64::Encode(logger->GetRecords(), bytes));
    // Counts the records' bytes going in, not the longer Base64 text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Base64Ring)->Unit(benchmark::kMillisecond);

using Dump = int (*)(const std::string&, const std::string&, const std::string&);

// The ring is filled once, outside the timing; every iteration dumps to the same path, removed at
// the end.
void WriteDump(benchmark::State& state, Dump dump, const char* name)
{
    FillRing();
    const std::string file = DumpPath(name);
    for (auto _ : state) {
        if (dump(file, "Sondrix", "Oct 22 2008 11:53:22") != 0)
            state.SkipWithError("the dump failed");
    }
    std::remove(file.c_str());
}

void BM_WriteBinary(benchmark::State& state) { WriteDump(state, KLogger::WriteBinary, "bench_dump.log"); }
BENCHMARK(BM_WriteBinary)->Unit(benchmark::kMillisecond);

void BM_WriteFormatted(benchmark::State& state) { WriteDump(state, KLogger::WriteFormatted, "bench_dump.txt"); }
BENCHMARK(BM_WriteFormatted)->Unit(benchmark::kMillisecond);

}
