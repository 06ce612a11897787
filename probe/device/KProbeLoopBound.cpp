#include "probe/device/KProbeLoopBound.h"

#include <algorithm>
#include <iterator>

void KProbeLoopBound::NewStep()
{
    ++step_;
    waiters_.erase(std::remove_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return !StillWaits(w); }),
                   waiters_.end());
}

int KProbeLoopBound::HeldWithin(const KMillisecondStamp& now, bool countBeyond) const
{
    return static_cast<int>(std::count_if(held_.begin(), held_.end(), [&](const Exchange& exchange) {
        return !exchange.starts && (countBeyond || !exchange.beyond) && GetElapsedMilliseconds64(exchange.at, now) < kWindowMs;
    }));
}

int KProbeLoopBound::KeptFromAll(const KMillisecondStamp& now) const
{
    // A watched item that waits between its tries is not read for a while, and keeping exchanges
    // for it would only cost the others.
    const bool failsOfLate = watchedHeld_ && GetElapsedMilliseconds64(watchedHeldAt_, now) < kWatchedFailedOfLateMs;
    const bool readOn = watchedFares_ != Fares::kBetweenTries;
    return watched_ != nullptr && failsOfLate && readOn ? kKeptWhileWatchedFails : 0;
}

bool KProbeLoopBound::InFirstMinute(const KMillisecondStamp& now) const
{
    return fault_ && GetElapsedMilliseconds64(faultSince_, now) < kFirstMinuteMs;
}

bool KProbeLoopBound::MayGoBeyond(const void* item, const KMillisecondStamp& now) const
{
    return InFirstMinute(now) && std::find(inFault_.begin(), inFault_.end(), item) == inFault_.end();
}

bool KProbeLoopBound::CountsBeyond(Fares fares, const KMillisecondStamp& now) const
{
    // In a fault's first minute the items that do not work count what went beyond the bound too.
    return fares != Fares::kWorking && InFirstMinute(now);
}

bool KProbeLoopBound::GoesBeyond(const void* item, const KMillisecondStamp& now) const
{
    return MayGoBeyond(item, now) && HeldWithin(now, false) >= kMostHeld;
}

bool KProbeLoopBound::StandsBefore(const Waiter& one, const Waiter& other) const
{
    if (one.fares != other.fares)
        return one.fares < other.fares;
    const auto oneHeld = lastHeld_.find(one.item);
    const auto otherHeld = lastHeld_.find(other.item);
    if (otherHeld == lastHeld_.end())
        return false;
    return oneHeld == lastHeld_.end() || GetElapsedMilliseconds64(oneHeld->second, otherHeld->second) > 0;
}

int KProbeLoopBound::Ahead(const Waiter& waiter) const
{
    int ahead = 0;
    bool before = true;
    for (const Waiter& other : waiters_) {
        if (&other == &waiter) {
            before = false;
            continue;
        }
        // Of two that stand alike, the one that began to wait first.
        if (StillWaits(other) && (StandsBefore(other, waiter) || (before && !StandsBefore(waiter, other))))
            ++ahead;
    }
    return ahead;
}

bool KProbeLoopBound::MayGo(const void* item, Fares fares, const KMillisecondStamp& now)
{
    const bool countBeyond = CountsBeyond(fares, now);
    const int held = HeldWithin(now, countBeyond);
    if (item == watched_) {
        watchedFares_ = fares;
        return held < kMostHeld || (fares == Fares::kWorking && MayGoBeyond(item, now));
    }
    const int keptFromAll = KeptFromAll(now);
    if (fares == Fares::kWorking)
        return held < kMostHeld - keptFromAll || MayGoBeyond(item, now);
    auto waiter = std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.item == item; });
    if (waiter == waiters_.end())
        waiter = waiters_.insert(waiters_.end(), Waiter {item, fares, step_});
    waiter->fares = fares;
    waiter->step = step_;
    const int kept = watched_ != nullptr ? std::max(kKeptForWatched, keptFromAll) : 0;
    const int most = (fares == Fares::kAfterAHiccup ? kMostHeld : kMostHeld - kKeptForWorking) - kept;
    if (held + Ahead(*waiter) < most) {
        waiters_.erase(waiter);
        return true;
    }
    return false;
}

void KProbeLoopBound::AddHeldExchange(const void* item, const KMillisecondStamp& now, bool beyond)
{
    // An item whose last held exchange left the window stands as one that never held any.
    for (auto last = lastHeld_.begin(); last != lastHeld_.end();)
        last = GetElapsedMilliseconds64(last->second, now) >= kWindowMs ? lastHeld_.erase(last) : std::next(last);
    lastHeld_[item] = now;
    if (item == watched_) {
        watchedHeld_ = true;
        watchedHeldAt_ = now;
    }
    held_.erase(std::remove_if(held_.begin(), held_.end(),
                               [&](const Exchange& exchange) { return GetElapsedMilliseconds64(exchange.at, now) >= kWindowMs; }),
                held_.end());
    if (held_.empty()) {
        fault_ = true;
        faultSince_ = now;
        inFault_.clear();
    }
    const bool starts = std::find(inFault_.begin(), inFault_.end(), item) == inFault_.end();
    if (starts)
        inFault_.push_back(item);
    held_.push_back({now, beyond, starts && InFirstMinute(now)});
}

bool KProbeLoopBound::PlaceInLine(const void* item, int& place) const
{
    for (const Waiter& waiter : waiters_)
        if (waiter.item == item && StillWaits(waiter)) {
            place = Ahead(waiter);
            return true;
        }
    return false;
}
