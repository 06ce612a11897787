// The foundation's hot paths: every construction, error and timing point of the probe process
// logs an event; every received message is created by class number; every failure builds a tree.
#include "error/KErrorHandler.h"
#include "error/KErrorReport.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "object/KAnyObject.h"

#include <benchmark/benchmark.h>

#include <memory>

static void BM_LogEvent(benchmark::State& state)
{
    int object = 0;
    const uint32_t id = KLogger::Identity(&object);
    for (auto _ : state)
        KLogger::LogEvent(kLogTimingPoint, 0, 424, 6, id, 0);
}
BENCHMARK(BM_LogEvent);

static void BM_CreateInstance(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<KAnyObject> object(KAnyObject::CreateInstance(10));
        benchmark::DoNotOptimize(object.get());
    }
}
BENCHMARK(BM_CreateInstance);

static void BM_IsKindOf(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(KAnyObject::IsKindOf(10, 10));
}
BENCHMARK(BM_IsKindOf);

// A root entry and state.range(0) cascade entries, each with its registered text and event.
static void BM_ErrorTreeRootAndCascades(benchmark::State& state)
{
    const int cascades = static_cast<int>(state.range(0));
    for (auto _ : state) {
        KReportRoot(1000, __LINE__, nullptr);
        for (int i = 0; i < cascades; ++i)
            KReportCascade(1001, __LINE__, nullptr);
        benchmark::DoNotOptimize(KErrorHandler::GetInstance()->GetLastIndex());
    }
}
BENCHMARK(BM_ErrorTreeRootAndCascades)->Arg(0)->Arg(4)->Arg(16);
