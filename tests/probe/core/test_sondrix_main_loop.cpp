// The probe process's main loop on a clock of its own: the step cadence, the order of the two
// sides, rebuild or end after a failure, and a SIGINT taken between steps.

#include "probe/core/KSondrixMainLoop.h"
#include "long_spans.h"
#include "probe/device/manual_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Time moves only when the loop sleeps or a step takes time; the sleeps are written down.
class FakeClock : public ManualClock {
public:
    void Sleep(int milliseconds) const override
    {
        sleeps.push_back(milliseconds);
        ManualClock::Sleep(milliseconds);
    }

    // Milliseconds on this clock.
    int64_t Ms() const
    {
        const KMillisecondStamp stamp = Now();
        return static_cast<int64_t>(stamp.seconds) * 1000 + stamp.milliseconds;
    }

    mutable std::vector<int> sleeps;
};

// What the steps of every graph do, and what they saw; shared by all graphs of one run.
struct Script {
    FakeClock* clock = nullptr;
    int stepDurationMs = 2;
    // Given the step number (from 1, over all graphs) and the side, the result or an exception.
    std::function<int(int step, const std::string& side)> result = [](int, const std::string&) { return 0; };
    std::vector<int64_t> stepStarts;
    std::vector<std::string> calls;
    int liveGraphs = 0;
    int mostLiveGraphs = 0;
    int steps = 0;
    // When the last graph was built.
    int64_t lastBuild = 0;
};

class ScriptedGraph : public KSondrixGraph {
public:
    explicit ScriptedGraph(Script& script) : script_(script)
    {
        ++script_.liveGraphs;
        script_.mostLiveGraphs = std::max(script_.mostLiveGraphs, script_.liveGraphs);
        script_.lastBuild = script_.clock->Ms();
    }
    ~ScriptedGraph() override { --script_.liveGraphs; }

    int GoProbeSide() override
    {
        ++script_.steps;
        script_.stepStarts.push_back(script_.clock->Ms());
        script_.clock->Advance(script_.stepDurationMs);
        return Call("probe");
    }
    int GoLink() override { return Call("link"); }

private:
    int Call(const std::string& side)
    {
        script_.calls.push_back(side + std::to_string(script_.steps));
        return script_.result(script_.steps, side);
    }

    Script& script_;
};

struct Outcome {
    KSondrixMainLoop::End end;
    int builds;
};

// Runs the loop until it ends; stopAfter steps ask for an interrupt so that a loop that would
// run forever ends too.
Outcome RunLoop(Script& script, FakeClock& clock, int rebuildAgeMs, int stopAfter = 1000)
{
    script.clock = &clock;
    KSondrixMainLoop loop([&script]() { return std::make_unique<ScriptedGraph>(script); },
                          [&script, stopAfter]() { return script.steps >= stopAfter; }, rebuildAgeMs, clock);
    const KSondrixMainLoop::End end = loop.Run();
    return {end, loop.GetBuildCount()};
}

}

TEST(SondrixMainLoop, StepsStartOnceMoreThan50MsHavePassedAndTheLoopSleepsBetween)
{
    FakeClock clock;
    Script script;
    RunLoop(script, clock, KSondrixMainLoop::kRebuildAgeMs, 20);
    ASSERT_EQ(script.stepStarts.size(), 20u);
    for (std::size_t i = 1; i < script.stepStarts.size(); ++i)
        EXPECT_EQ(script.stepStarts[i] - script.stepStarts[i - 1], 51) << "step " << i;
    // One sleep per step, for what remained of the period: no spinning on the clock.
    ASSERT_GE(clock.sleeps.size(), 19u);
    EXPECT_LE(clock.sleeps.size(), 21u);
    for (int sleep : clock.sleeps)
        EXPECT_GT(sleep, 0);
}

TEST(SondrixMainLoop, AStepLongerThanThePeriodIsFollowedAtOnce)
{
    FakeClock clock;
    Script script;
    script.stepDurationMs = 70;
    RunLoop(script, clock, KSondrixMainLoop::kRebuildAgeMs, 5);
    ASSERT_EQ(script.stepStarts.size(), 5u);
    for (std::size_t i = 1; i < script.stepStarts.size(); ++i)
        EXPECT_EQ(script.stepStarts[i] - script.stepStarts[i - 1], 70);
    // Only the wait for the first step.
    EXPECT_EQ(clock.sleeps, std::vector<int>{51});
}

TEST(SondrixMainLoop, TheLinkRunsOnlyAfterTheProbeSideSucceeded)
{
    FakeClock clock;
    Script script;
    script.result = [](int step, const std::string& side) { return step == 2 && side == "probe" ? 40022 : 0; };
    const Outcome run = RunLoop(script, clock, KSondrixMainLoop::kRebuildAgeMs);
    EXPECT_EQ(run.end, KSondrixMainLoop::End::kStepFailed);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"probe1", "link1", "probe2"}));
}

TEST(SondrixMainLoop, AFailureRebuildsOnlyWhenTheLastBuildIsOlderThanTheRebuildAge)
{
    // Steps come every 51 ms; the rebuild age is 1000 ms.
    struct Case {
        const char* name;
        std::vector<int> failingSteps;
        std::string failingSide;
        KSondrixMainLoop::End end;
        int builds;
        int steps;
    };
    const Case cases[] = {
        {"a failure soon after start ends the loop", {3}, "probe", KSondrixMainLoop::End::kStepFailed, 1, 3},
        {"so does the link's", {3}, "link", KSondrixMainLoop::End::kStepFailed, 1, 3},
        {"a failure at 969 ms is not yet past the age", {19}, "probe", KSondrixMainLoop::End::kStepFailed, 1, 19},
        {"a later failure rebuilds, one soon after the rebuild ends", {25, 30}, "probe",
         KSondrixMainLoop::End::kStepFailed, 2, 30},
        {"each rebuild restarts the age", {25, 50, 75}, "link", KSondrixMainLoop::End::kInterrupted, 4, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        Script script;
        script.stepDurationMs = 0;
        script.result = [&c](int step, const std::string& side) {
            for (int failing : c.failingSteps) {
                if (step == failing && side == c.failingSide)
                    return 1;
            }
            return 0;
        };
        const Outcome run = RunLoop(script, clock, 1000, 80);
        EXPECT_EQ(run.end, c.end);
        EXPECT_EQ(run.builds, c.builds);
        EXPECT_EQ(script.steps, c.steps);
        // The old graph is gone before the new one is built.
        EXPECT_EQ(script.mostLiveGraphs, 1);
    }
}

// A process runs for months: a failure is judged by the age of the last build the same on day 100
// as on day 1. Each age here passes between the build and a step that fails: past 600,000 ms the
// graph is built anew, and a failure right after that build ends the loop; the rebuilt graph's
// age counts from its own build.
TEST(SondrixMainLoop, AFailureDaysAfterTheLastBuildRebuilds)
{
    struct Case {
        const char* name;
        int64_t ageMs;
        bool rebuilds;
    };
    std::vector<Case> cases = {{"600,000 ms", 600000, false}};
    for (const LongSpan& span : LongSpansAfter({{"600,001 ms", 600001}, {"11 minutes", 11 * 60 * 1000}}))
        cases.push_back({span.name, span.ms, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        Script script;
        script.stepDurationMs = 0;
        // The first step of each graph succeeds; each later one fails, the first two of them
        // the age after their graph's build, the third at once.
        script.result = [&c, &script](int step, const std::string& side) {
            if (side != "probe" || step == 1 || step == 3)
                return 0;
            if (step == 2 || step == 4)
                script.clock->Advance(script.lastBuild + c.ageMs - script.clock->Ms());
            return 1;
        };
        const Outcome run = RunLoop(script, clock, KSondrixMainLoop::kRebuildAgeMs, 10);
        EXPECT_EQ(run.end, KSondrixMainLoop::End::kStepFailed);
        EXPECT_EQ(run.builds, c.rebuilds ? 3 : 1);
        EXPECT_EQ(script.steps, c.rebuilds ? 5 : 2);
    }
}

TEST(SondrixMainLoop, AnExceptionFromAStepCountsAsAFailedStep)
{
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late" : "soon after start");
        FakeClock clock;
        Script script;
        const int failing = late ? 25 : 3;
        script.result = [failing](int step, const std::string& side) -> int {
            if (step == failing && side == "probe")
                throw std::runtime_error("breakpoint triggered");
            return 0;
        };
        const Outcome run = RunLoop(script, clock, 1000, 30);
        EXPECT_EQ(run.end, late ? KSondrixMainLoop::End::kInterrupted : KSondrixMainLoop::End::kStepFailed);
        EXPECT_EQ(run.builds, late ? 2 : 1);
        if (late) {
            // The first step of the new graph waits for its period.
            EXPECT_EQ(script.stepStarts[failing] - script.stepStarts[failing - 1], 51 + script.stepDurationMs);
        }
    }
}

TEST(SondrixMainLoop, AnInterruptIsTakenBeforeTheNextStepAndBeforeAFailureEndsTheLoop)
{
    FakeClock clock;
    Script script;
    bool interrupt = false;
    script.result = [&interrupt](int step, const std::string& side) {
        if (step == 4 && side == "link") {
            // A SIGINT that broke a wait in the step, which then failed.
            interrupt = true;
            return 1;
        }
        return 0;
    };
    script.clock = &clock;
    KSondrixMainLoop loop([&script]() { return std::make_unique<ScriptedGraph>(script); },
                          [&interrupt]() { return interrupt; }, KSondrixMainLoop::kRebuildAgeMs, clock);
    EXPECT_EQ(loop.Run(), KSondrixMainLoop::End::kInterrupted);
    EXPECT_EQ(script.steps, 4);
}
