#ifndef KSONDRIXMAINLOOP_H
#define KSONDRIXMAINLOOP_H

#include "probe/core/KSondrixGraph.h"

#include <cstdint>
#include <functional>
#include <memory>

// The probe process's main loop. A step starts once more than 50 ms have passed since the
// previous one started; between steps the loop sleeps until the next is due. A step runs the
// probe side and, only when that succeeded, the link. A failed step (or an exception out of
// one) rebuilds the whole graph when the last build is more than the rebuild age old, and
// otherwise ends the loop. A SIGINT is taken between steps.
class KSondrixMainLoop {
public:
    static constexpr int kStepPeriodMs = 50;
    static constexpr int kRebuildAgeMs = 600000;

    enum class End { kStepFailed, kInterrupted };

    // The loop's time: a monotonic clock in milliseconds and a sleep. Tests put in their own.
    class Clock {
    public:
        virtual ~Clock() = default;
        virtual int64_t NowMs() = 0;
        virtual void SleepMs(int milliseconds) = 0;
    };

    using GraphBuilder = std::function<std::unique_ptr<KSondrixGraph>()>;
    using InterruptCheck = std::function<bool()>;

    // The builder makes every graph, the first one included; the interrupt check is asked
    // before each step and after a failed one. Without a clock the loop uses the real one.
    KSondrixMainLoop(GraphBuilder build, InterruptCheck interrupted, int rebuildAgeMs = kRebuildAgeMs,
                     Clock* clock = nullptr);
    ~KSondrixMainLoop();
    KSondrixMainLoop(const KSondrixMainLoop&) = delete;
    KSondrixMainLoop& operator=(const KSondrixMainLoop&) = delete;

    // Builds the first graph (its exceptions are not caught) and runs until a step fails too
    // soon after the last build or an interrupt is asked for. The graph is kept as it stands.
    End Run();

    int GetBuildCount() const { return builds_; }

private:
    // Whether a failure now may be answered by a rebuild.
    bool MayRebuild();
    void Rebuild();

    GraphBuilder build_;
    InterruptCheck interrupted_;
    const int rebuildAgeMs_;
    std::unique_ptr<Clock> ownClock_;
    Clock* clock_;
    std::unique_ptr<KSondrixGraph> graph_;
    int64_t tickStart_ = 0;
    int64_t buildStart_ = 0;
    int builds_ = 0;
};

#endif
