/*
 * Keeps the awaited message numbers in a vector that may hold a number twice. Positions are
 * 1-based so that 0 can mean none, and a removal can make a position found earlier stale.
 */
#include "net/KPendingReplyList.h"

namespace {

const std::size_t kInitialRoom = 10;

}

KPendingReplyList::KPendingReplyList()
{
    entries_.reserve(kInitialRoom);
}

void KPendingReplyList::Insert(uint16_t number)
{
    entries_.push_back({number, false});
}

int32_t KPendingReplyList::Find(uint16_t number) const
{
    // Counting one above the index lets the unsigned counter stop at 0 without wrapping.
    for (std::size_t i = entries_.size(); i > 0; --i) {
        if (entries_[i - 1].number == number)
            return static_cast<int32_t>(i);
    }
    return 0;
}

void KPendingReplyList::SetReplied(uint16_t number)
{
    const int32_t position = Find(number);
    if (position > 0)
        entries_[position - 1].replied = true;
}

bool KPendingReplyList::EraseIfReplied(uint16_t number)
{
    const int32_t position = Find(number);
    if (position == 0 || !entries_[position - 1].replied)
        return false;
    RemoveIndex(static_cast<std::size_t>(position - 1));
    return true;
}

void KPendingReplyList::EraseAt(int32_t position)
{
    if (position > 0 && static_cast<std::size_t>(position) <= entries_.size())
        RemoveIndex(static_cast<std::size_t>(position - 1));
}

void KPendingReplyList::RemoveIndex(std::size_t index)
{
    // The index must be that of an existing entry; for the last one this is a harmless
    // self-assignment before the pop.
    entries_[index] = entries_.back();
    entries_.pop_back();
}
