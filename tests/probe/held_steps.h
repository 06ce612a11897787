#ifndef HELD_STEPS_H
#define HELD_STEPS_H

// How long a probe side's steps held the main loop, from each step's beginning and length on a
// clock the test drives: a step that waits for no probe answer takes milliseconds, one that
// waits for an answer the probe does not give seconds.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace heldsteps {

// Steps as (beginning, length).
using Steps = std::vector<std::pair<int64_t, int64_t>>;

// The part of the window that steps longer than a second took.
inline int64_t HeldWithin(const Steps& steps, int64_t from, int64_t to)
{
    int64_t held = 0;
    for (const auto& step : steps)
        if (step.second > 1000)
            held += std::max<int64_t>(0, std::min(to, step.first + step.second) - std::max(from, step.first));
    return held;
}

// The most held in any minute that begins at or after the moment and ends by the other.
inline int64_t MostHeldInAMinute(const Steps& steps, int64_t from, int64_t until)
{
    int64_t most = 0;
    for (int64_t begin = from; begin + 60000 <= until; begin += 250)
        most = std::max(most, HeldWithin(steps, begin, begin + 60000));
    return most;
}

// The most of the moments (the sends that held the loop, each one exchange) that lie within any
// window of windowMs that begins at one of them, at or after from and before until.
inline int MostWithin(const std::vector<int64_t>& moments, int64_t windowMs, int64_t from, int64_t until)
{
    int most = 0;
    for (const int64_t first : moments) {
        if (first < from || first >= until)
            continue;
        const auto within = std::count_if(moments.begin(), moments.end(),
                                          [&](int64_t at) { return at >= first && at < first + windowMs; });
        most = std::max(most, static_cast<int>(within));
    }
    return most;
}

}

#endif
