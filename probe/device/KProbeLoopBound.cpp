#include "probe/device/KProbeLoopBound.h"

namespace {

bool WithinWindow(const KMillisecondStamp& at, const KMillisecondStamp& now)
{
    return GetElapsedMilliseconds64(at, now) < KProbeLoopBound::kWindowMs;
}

}

int KProbeLoopBound::HeldWithin(const KMillisecondStamp& now) const
{
    return static_cast<int>(
        std::count_if(held_.begin(), held_.end(), [&](const Exchange& exchange) { return WithinWindow(exchange.at, now); }));
}

const KProbeLoopBound::Entry* KProbeLoopBound::Find(const void* item) const
{
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.item == item; });
    return entry == entries_.end() ? nullptr : &*entry;
}

KProbeLoopBound::Entry& KProbeLoopBound::Get(const void* item)
{
    for (Entry& entry : entries_)
        if (entry.item == item)
            return entry;
    entries_.push_back(Entry {item});
    return entries_.back();
}

int64_t KProbeLoopBound::PaceOf(const void* item, int perHeldMs, const KMillisecondStamp& now) const
{
    int held = 0;
    bool mine = false;
    std::vector<const void*> items;
    for (const Exchange& exchange : held_) {
        if (!WithinWindow(exchange.at, now))
            continue;
        ++held;
        mine = mine || exchange.item == item;
        if (std::find(items.begin(), items.end(), exchange.item) == items.end())
            items.push_back(exchange.item);
    }
    return held >= 2 && (mine || items.size() >= 2) ? int64_t {perHeldMs} * held : 0;
}

bool KProbeLoopBound::MayGo(const void* item, const KMillisecondStamp& now) const
{
    if (HeldWithin(now) >= kMostHeld)
        return false;
    // The tip's watch paces itself, and its confirmation is not paced.
    if (item == tip_)
        return true;
    const Entry* entry = Find(item);
    return entry == nullptr || !entry->tried || GetElapsedMilliseconds64(entry->triedAt, now) >= PaceOf(item, kPaceMs, now);
}

bool KProbeLoopBound::Before(const void* a, const void* b, const KMillisecondStamp& now) const
{
    const Entry* ea = Find(a);
    const Entry* eb = Find(b);
    const auto rank = [&](const void* item, const Entry* entry) {
        const bool waitedLong = entry != nullptr && entry->waiting && GetElapsedMilliseconds64(entry->since, now) >= kFirstUntilMs;
        if (waitedLong)
            return item == tip_ ? -1 : 0;
        return item == tip_ ? 1 : 2;
    };
    const int ra = rank(a, ea);
    const int rb = rank(b, eb);
    if (ra != rb)
        return ra < rb;
    // Of those that waited long, the one waiting longest first.
    if (ra == 0)
        return GetElapsedMilliseconds64(ea->since, eb->since) > 0;
    // The one whose last try lies furthest back first; one never tried before all.
    const bool ta = ea != nullptr && ea->tried;
    const bool tb = eb != nullptr && eb->tried;
    if (ta != tb)
        return !ta;
    return ta && GetElapsedMilliseconds64(ea->triedAt, eb->triedAt) > 0;
}

void KProbeLoopBound::Waits(const void* item, const KMillisecondStamp& now)
{
    Entry& entry = Get(item);
    entry.waiting = true;
    if (!entry.waitBegun) {
        entry.waitBegun = true;
        entry.since = now;
    }
}

void KProbeLoopBound::Leaves(const void* item)
{
    // Its wait goes on from where it began: a wish that comes and goes does not lose its place.
    Get(item).waiting = false;
}

void KProbeLoopBound::Went(const void* item, bool held, const KMillisecondStamp& at)
{
    Entry& entry = Get(item);
    entry.waiting = false;
    entry.waitBegun = false;
    entry.tried = true;
    entry.triedAt = at;
    if (!held)
        return;
    held_.erase(held_.begin(), std::find_if(held_.begin(), held_.end(), [&](const Exchange& exchange) {
                    return WithinWindow(exchange.at, at);
                }));
    held_.push_back({at, item});
}

bool KProbeLoopBound::WaitsSince(const void* item, KMillisecondStamp& since) const
{
    const Entry* entry = Find(item);
    if (entry == nullptr || !entry->waiting)
        return false;
    since = entry->since;
    return true;
}
