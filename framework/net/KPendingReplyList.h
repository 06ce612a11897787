#ifndef KPENDINGREPLYLIST_H
#define KPENDINGREPLYLIST_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The message numbers whose replies a message event handler awaits, one entry per wait in
// progress. Every search runs from the newest entry back, so that a number the counter has
// reached again finds its own, newer entry first. Removing an entry moves the last one into
// its place.
class KPendingReplyList {
public:
    KPendingReplyList();

    // Appends (number, not replied).
    void Insert(uint16_t number);

    // Marks the newest entry with the number as replied; nothing when there is none.
    void SetReplied(uint16_t number);

    // Removes the newest entry with the number when it is marked replied; true when it was.
    bool EraseIfReplied(uint16_t number);

    // The 1-based position of the newest entry with the number, 0 when there is none.
    int32_t Find(uint16_t number) const;

    // Removes the entry at a 1-based position that Find returned; nothing for any other.
    void EraseAt(int32_t position);

    std::size_t GetCount() const { return entries_.size(); }

private:
    struct Entry {
        uint16_t number;
        bool replied;
    };

    void RemoveIndex(std::size_t index);

    std::vector<Entry> entries_;
};

#endif
