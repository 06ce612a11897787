#include "probe/device/KProbeLoopBound.h"

#include <utility>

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

int KProbeLoopBound::HeldOfItsOwn(const void* item, int withinMs, const KMillisecondStamp& now) const
{
    return static_cast<int>(std::count_if(held_.begin(), held_.end(), [&](const Exchange& exchange) {
        return exchange.item == item && exchange.probe == probe_ && GetElapsedMilliseconds64(exchange.at, now) < withinMs;
    }));
}

bool KProbeLoopBound::IsPastBudget(const Entry& entry, const KMillisecondStamp& now) const
{
    // More than its budget in a period, or two hiccups close enough for more.
    const int inPeriod = HeldOfItsOwn(entry.item, kOwnPeriodMs, now);
    if (inPeriod > kOwnExchanges || (inPeriod == kOwnExchanges && entry.hiccupsApartMs < kOwnPeriodMs / (kOwnExchanges + 1)))
        return true;
    return entry.pastBudget && HeldOfItsOwn(entry.item, kWindowMs, now) > 0;
}

bool KProbeLoopBound::IsPacedByItsOwn(const void* item, const KMillisecondStamp& now) const
{
    const Entry* entry = Find(item);
    return entry != nullptr && (entry->heldInARow >= 2 || IsPastBudget(*entry, now));
}

int64_t KProbeLoopBound::GetPace(const void* item, const KMillisecondStamp& now) const
{
    int held = 0;
    bool mine = false;
    std::vector<std::pair<const void*, unsigned>> items;
    for (const Exchange& exchange : held_) {
        if (!WithinWindow(exchange.at, now))
            continue;
        ++held;
        const std::pair<const void*, unsigned> whose {exchange.item, exchange.probe};
        mine = mine || whose == std::make_pair(item, probe_);
        if (std::find(items.begin(), items.end(), whose) == items.end())
            items.push_back(whose);
    }
    // A window of one item's exchanges is that item's to pay: it paces the item alone, and only
    // once it fails or is past its own budget.
    const bool paced = held >= 2 && (items.size() >= 2 || (mine && IsPacedByItsOwn(item, now)));
    return paced ? int64_t {item == tip_ ? kTipPaceMs : kPaceMs} * held : 0;
}

bool KProbeLoopBound::IsTipConfirmation(const void* item) const
{
    if (item != tip_ || !tipConfirming_)
        return false;
    // The reading that found the new tip was taken: a confirmation that failed is tried again at
    // the tip's pace.
    const Entry* entry = Find(item);
    return entry == nullptr || entry->heldInARow == 0;
}

bool KProbeLoopBound::MayGo(const void* item, const KMillisecondStamp& now) const
{
    const bool confirmation = IsTipConfirmation(item);
    const int room = kMostHeld - (!confirmation && IsTipConfirmation(tip_) ? 1 : 0);
    if (HeldWithin(now) >= room)
        return false;
    if (confirmation)
        return true;
    const Entry* entry = Find(item);
    return entry == nullptr || !entry->tried || GetElapsedMilliseconds64(entry->triedAt, now) >= GetPace(item, now);
}

bool KProbeLoopBound::IsKeptForTheTip(const void* item, const KMillisecondStamp& now) const
{
    return !IsTipConfirmation(item) && IsTipConfirmation(tip_) && HeldWithin(now) == kMostHeld - 1;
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
    entry.pastBudget = IsPastBudget(entry, now);
    if (!entry.waiting) {
        entry.waiting = true;
        entry.since = now;
    }
}

void KProbeLoopBound::Went(const void* item, bool held, const KMillisecondStamp& at)
{
    Entry& entry = Get(item);
    // Judged at each turn it wants, before what this one holds: an item is seen past its budget
    // a turn after a held exchange at the earliest, so that hiccups a period apart are never
    // three in one.
    entry.pastBudget = IsPastBudget(entry, at);
    entry.waiting = false;
    entry.tried = true;
    entry.triedAt = at;
    entry.heldInARow = held ? entry.heldInARow + 1 : 0;
    if (!held)
        return;
    // Hiccups, a try taken between: how far apart the last two came.
    entry.hiccupsApartMs = entry.heldInARow == 1 && entry.held ? GetElapsedMilliseconds64(entry.lastHeld, at) : kWindowMs;
    entry.held = true;
    entry.lastHeld = at;
    held_.erase(held_.begin(), std::find_if(held_.begin(), held_.end(), [&](const Exchange& exchange) {
                    return WithinWindow(exchange.at, at);
                }));
    held_.push_back({at, item, probe_});
}

void KProbeLoopBound::NewProbe()
{
    entries_.clear();
    ++probe_;
    tip_ = nullptr;
    tipConfirming_ = false;
}

bool KProbeLoopBound::WaitsSince(const void* item, KMillisecondStamp& since) const
{
    const Entry* entry = Find(item);
    if (entry == nullptr || !entry->waiting)
        return false;
    since = entry->since;
    return true;
}
