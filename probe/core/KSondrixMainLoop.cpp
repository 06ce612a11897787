#include "probe/core/KSondrixMainLoop.h"

#include <exception>

KSondrixMainLoop::KSondrixMainLoop(GraphBuilder build, InterruptCheck interrupted, int rebuildAgeMs,
                                   const KClock& clock)
    : build_(std::move(build)), interrupted_(std::move(interrupted)), rebuildAgeMs_(rebuildAgeMs), clock_(clock)
{
}

KSondrixMainLoop::~KSondrixMainLoop() = default;

KSondrixMainLoop::End KSondrixMainLoop::Run()
{
    graph_ = build_();
    ++builds_;
    tickStart_ = buildStart_ = clock_.Now();

    for (;;) {
        if (interrupted_())
            return End::kInterrupted;
        // Stamps in whole milliseconds: a difference of 51 is more than 50 ms in truth.
        const int elapsed = clock_.ElapsedSince(tickStart_);
        if (elapsed <= kStepPeriodMs) {
            clock_.Sleep(kStepPeriodMs + 1 - elapsed);
            continue;
        }
        tickStart_ = clock_.Now();
        if (Step())
            continue;
        // A signal that broke a wait in the step asks for the dump, not for the failure's end.
        if (interrupted_())
            return End::kInterrupted;
        if (!MayRebuild())
            return End::kStepFailed;
        Rebuild();
        // After an exception the next step waits its period.
        if (failure_.threw)
            tickStart_ = clock_.Now();
    }
}

bool KSondrixMainLoop::Step()
{
    failure_ = Failure();
    try {
        int result = graph_->GoProbeSide();
        if (result == 0)
            result = graph_->GoLink();
        if (result == 0)
            return true;
    } catch (const std::exception& e) {
        failure_.threw = true;
        failure_.exception = e.what();
    } catch (...) {
        failure_.threw = true;
    }
    failure_.sinceBuildMs = GetElapsedMilliseconds64(buildStart_, clock_.Now());
    return false;
}

bool KSondrixMainLoop::MayRebuild()
{
    return clock_.ElapsedSince(buildStart_) > rebuildAgeMs_;
}

void KSondrixMainLoop::Rebuild()
{
    // The old graph goes first: the new one opens the same daemon connection and ports.
    graph_.reset();
    graph_ = build_();
    ++builds_;
    buildStart_ = clock_.Now();
}
