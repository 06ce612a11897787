#ifndef KSONDRIXMAINLOOP_H
#define KSONDRIXMAINLOOP_H

#include "probe/core/KSondrixGraph.h"
#include "util/KClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The probe process's main loop. A step starts once more than 50 ms have passed since the
// previous one started; between steps the loop sleeps until the next is due. A step runs the
// probe side and, only when that succeeded, the link. A failed step (or an exception out of
// one) rebuilds the whole graph when the last build is more than the rebuild age old, and
// otherwise ends the loop. A signal that asks for the end is taken between steps.
class KSondrixMainLoop {
public:
    static constexpr int kStepPeriodMs = 50;
    static constexpr int kRebuildAgeMs = 600000;

    enum class End { kStepFailed, kInterrupted };

    // The last failed step: whether it threw (and its exception's text, where it had one), and
    // how long after the build of the graph it ran on it failed.
    struct Failure {
        bool threw = false;
        std::string exception;
        int64_t sinceBuildMs = 0;
    };

    using GraphBuilder = std::function<std::unique_ptr<KSondrixGraph>()>;
    using InterruptCheck = std::function<bool()>;

    // The builder makes every graph, the first one included; the interrupt check is asked
    // before each step and after a failed one. The clock is not owned.
    KSondrixMainLoop(GraphBuilder build, InterruptCheck interrupted, int rebuildAgeMs = kRebuildAgeMs,
                     const KClock& clock = KClock::System());
    ~KSondrixMainLoop();
    KSondrixMainLoop(const KSondrixMainLoop&) = delete;
    KSondrixMainLoop& operator=(const KSondrixMainLoop&) = delete;

    // Builds the first graph (its exceptions are not caught) and runs until a step fails too
    // soon after the last build or an interrupt is asked for. The graph is kept as it stands.
    End Run();

    int GetBuildCount() const { return builds_; }
    int GetRebuildAgeMs() const { return rebuildAgeMs_; }
    const Failure& GetLastFailure() const { return failure_; }

private:
    // One step: the probe side, then the link when that succeeded. False after a failure or an
    // exception, which is recorded as the last failure.
    bool Step();
    // Whether a failure now may be answered by a rebuild.
    bool MayRebuild();
    void Rebuild();

    GraphBuilder build_;
    InterruptCheck interrupted_;
    const int rebuildAgeMs_;
    const KClock& clock_;
    std::unique_ptr<KSondrixGraph> graph_;
    KMillisecondStamp tickStart_;
    KMillisecondStamp buildStart_;
    int builds_ = 0;
    Failure failure_;
};

#endif
