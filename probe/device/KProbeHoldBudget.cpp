#include "probe/device/KProbeHoldBudget.h"

#include "probe/device/KProbeItemFailures.h"

#include <climits>

bool KProbeHoldBudget::AnotherFails(const void* item, int from, int below, int64_t withinMs, const KMillisecondStamp& now) const
{
    for (const auto& spell : spells_)
        if (spell.first != item && spell.second.inARow >= from && spell.second.inARow < below
            && GetElapsedMilliseconds64(spell.second.activeAt, now) <= withinMs)
            return true;
    return false;
}

KProbeHoldBudget::Draw KProbeHoldBudget::Choose(const void* item, const KProbeHoldShare& own, bool again, int inARow,
                                                const KMillisecondStamp& now) const
{
    Draw draw;
    // A quiet item goes whatever the others spent.
    if (!again && inARow == 0 && own.IsWhole(now))
        return draw;
    const int first = KProbeItemFailures::kFailuresBeforeWait;
    const auto spell = spells_.find(item);
    draw.own = !again;
    // An item in its first failures tries again about every exchange, one that waits between its
    // tries about once a minute: either counts as failing beside this one while it held the loop
    // that recently.
    draw.shared = (spell != spells_.end() && spell->second.together) || (inARow > 0 && AnotherFails(item, 1, first, kSharedRefillMs, now))
                  || (inARow >= first && AnotherFails(item, 1, INT_MAX, 2 * kSharedRefillMs, now));
    draw.may = (!draw.own || own.Has(now)) && (!draw.shared || shared_.Has(now));
    return draw;
}

void KProbeHoldBudget::Held(const void* item, KProbeHoldShare& own, int inARow, const KMillisecondStamp& now)
{
    Spell& spell = spells_[item];
    // A spell begins with the first exchange a quiet item holds.
    if (own.IsWhole(now) && spell.inARow == 0)
        spell.together = AnotherFails(item, 1, KProbeItemFailures::kFailuresBeforeWait, kSharedRefillMs, now);
    spell.inARow = inARow;
    spell.activeAt = now;
    own.Pay(now);
    shared_.Pay(now);
}

void KProbeHoldBudget::Waits(const void* item, const KMillisecondStamp& now)
{
    const auto spell = spells_.find(item);
    if (spell != spells_.end())
        spell->second.activeAt = now;
}

void KProbeHoldBudget::Stands(const void* item, int inARow)
{
    const auto spell = spells_.find(item);
    if (spell != spells_.end())
        spell->second.inARow = inARow;
}
