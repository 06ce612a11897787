#include "probe/device/KProbeLoopBound.h"

#include <cstdlib>

namespace {

// TEMPORARY tunables for measuring the rule's variants.
int Tune(const char* name, int value)
{
    const char* text = std::getenv(name);
    return text == nullptr ? value : std::atoi(text);
}
const int kTPass = Tune("K_LINE_PASS_MS", KProbeLoopBound::kPassMs);
const int kTKeep = Tune("K_LINE_KEEP", 1);
const int kTFirst = Tune("K_LINE_FIRST_MS", KProbeLoopBound::kFirstUntilMs);
const int kTStrained = Tune("K_LINE_STRAINED", 99);
const int kTTipMs = Tune("K_LINE_TIP_MS", 6000);
const int kTOtherMs = Tune("K_LINE_OTHER_MS", 18000);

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

bool KProbeLoopBound::Holds(const void* item, const KMillisecondStamp& now) const
{
    return std::any_of(held_.begin(), held_.end(),
                       [&](const Exchange& exchange) { return exchange.item == item && WithinWindow(exchange.at, now); });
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

bool KProbeLoopBound::WaitedLong(const Entry* entry, const KMillisecondStamp& now, int ms) const
{
    return entry != nullptr && entry->waiting && GetElapsedMilliseconds64(entry->since, now) >= ms;
}

bool KProbeLoopBound::Before(const void* a, const void* b, const KMillisecondStamp& now) const
{
    const Entry* ea = Find(a);
    const Entry* eb = Find(b);
    const auto rank = [&](const void* item, const Entry* entry) {
        if (kTFirst > 0 && WaitedLong(entry, now, kTFirst))
            return 0;
        return kTFirst > 0 && item == first_ ? 1 : 2;
    };
    const int ra = rank(a, ea);
    const int rb = rank(b, eb);
    if (ra != rb)
        return ra < rb;
    // The one served longest ago first; one never served before all.
    const bool sa = ea != nullptr && ea->served;
    const bool sb = eb != nullptr && eb->served;
    if (sa != sb)
        return !sa;
    return sa && GetElapsedMilliseconds64(ea->servedAt, eb->servedAt) > 0;
}

bool KProbeLoopBound::MayGo(const void* item, const KMillisecondStamp& now) const
{
    const int most = Holds(item, now) ? kMostHeld - kTKeep : kMostHeld;
    const int held = HeldWithin(now);
    if (held >= most)
        return false;
    if (held >= kTStrained) {
        const Entry* entry = Find(item);
        const int scale = Tune("K_LINE_SCALE", 0) ? held : 1;
        const int interval = (item == first_ ? kTTipMs : kTOtherMs) * scale;
        if (entry != nullptr && entry->served && GetElapsedMilliseconds64(entry->servedAt, now) < interval)
            return false;
    }
    // Items before it that wait long enough are not passed.
    return std::none_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.item != item && WaitedLong(&entry, now, kTPass) && Before(entry.item, item, now);
    });
}

void KProbeLoopBound::Waits(const void* item, const KMillisecondStamp& now)
{
    Entry& entry = Get(item);
    if (!entry.waiting) {
        entry.waiting = true;
        entry.since = now;
    }
}

void KProbeLoopBound::Leaves(const void* item)
{
    Get(item).waiting = false;
}

void KProbeLoopBound::Went(const void* item, bool held, const KMillisecondStamp& at)
{
    Entry& entry = Get(item);
    entry.waiting = false;
    entry.served = true;
    entry.servedAt = at;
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
