#include "probe/core/KSondrixMainLoop.h"

#include "util/KTime.h"

#include <chrono>

namespace {

class SteadyClock : public KSondrixMainLoop::Clock {
public:
    int64_t NowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepMs(int milliseconds) override { KSleep(milliseconds); }
};

}

KSondrixMainLoop::KSondrixMainLoop(GraphBuilder build, InterruptCheck interrupted, int rebuildAgeMs, Clock* clock)
    : build_(std::move(build)),
      interrupted_(std::move(interrupted)),
      rebuildAgeMs_(rebuildAgeMs),
      ownClock_(clock ? nullptr : std::make_unique<SteadyClock>()),
      clock_(clock ? clock : ownClock_.get())
{
}

KSondrixMainLoop::~KSondrixMainLoop() = default;

KSondrixMainLoop::End KSondrixMainLoop::Run()
{
    graph_ = build_();
    ++builds_;
    tickStart_ = buildStart_ = clock_->NowMs();

    for (;;) {
        if (interrupted_())
            return End::kInterrupted;
        try {
            // Stamps in whole milliseconds: a difference of 51 is more than 50 ms in truth.
            const int64_t elapsed = clock_->NowMs() - tickStart_;
            if (elapsed <= kStepPeriodMs) {
                clock_->SleepMs(static_cast<int>(kStepPeriodMs + 1 - elapsed));
                continue;
            }
            tickStart_ = clock_->NowMs();
            int result = graph_->GoProbeSide();
            if (result == 0)
                result = graph_->GoLink();
            if (result == 0)
                continue;
        } catch (...) {
            // An exception is a failed step; after a rebuild the next step waits its period.
            if (!MayRebuild())
                return interrupted_() ? End::kInterrupted : End::kStepFailed;
            Rebuild();
            tickStart_ = clock_->NowMs();
            continue;
        }
        // A SIGINT that broke a wait in the step asks for the dump, not for the failure's end.
        if (interrupted_())
            return End::kInterrupted;
        if (!MayRebuild())
            return End::kStepFailed;
        Rebuild();
    }
}

bool KSondrixMainLoop::MayRebuild()
{
    return clock_->NowMs() - buildStart_ > rebuildAgeMs_;
}

void KSondrixMainLoop::Rebuild()
{
    // The old graph goes first: the new one opens the same daemon connection and ports.
    graph_.reset();
    graph_ = build_();
    ++builds_;
    buildStart_ = clock_->NowMs();
}
