#ifndef KRECORDARRAY_H
#define KRECORDARRAY_H

#include "message/KMessageReader.h"

#include <cstddef>
#include <memory>
#include <vector>

class KMessageWriter;

// The sub-records a measurement record owns (markers, exposures) live as long as their count
// stays the same: a cycle decoded in place reuses them and allocates nothing. Another count
// replaces them all by count new ones that make() creates.
template <class T, class Make>
void KRebuildOnNewCount(std::vector<std::unique_ptr<T>>& items, std::size_t count, Make make)
{
    if (items.size() == count)
        return;
    items.clear();
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(make());
}

// Item i, or null outside the items.
template <class T>
T* KItemAt(const std::vector<std::unique_ptr<T>>& items, int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < items.size() ? items[i].get() : nullptr;
}

// Encodes the items in order; false at the first that fails.
template <class T>
bool KEncodeItems(KMessageWriter& writer, const std::vector<std::unique_ptr<T>>& items)
{
    for (const auto& item : items) {
        if (item->Encode(writer) != 0)
            return false;
    }
    return true;
}

// Decodes count items in place, rebuilt as KRebuildOnNewCount does; false at the first that
// fails. The caller has checked that the body holds count of them.
template <class T, class Make>
bool KDecodeItems(KMessageReader& reader, std::vector<std::unique_ptr<T>>& items, std::size_t count, Make make)
{
    KRebuildOnNewCount(items, count, make);
    for (const auto& item : items) {
        if (item->Decode(reader) != 0)
            return false;
    }
    return true;
}

// Decodes count items of a fixed body length in place, rebuilt as KRebuildOnNewCount does, from
// one run of records taken with one check: false, with nothing taken or changed, when the body
// does not hold count of them. Each item reads its record with DecodeRecord.
template <class T, class Make>
bool KDecodeRecords(KMessageReader& reader, std::vector<std::unique_ptr<T>>& items, std::size_t count, Make make)
{
    KMessageRecords<T::kBodyLength> records;
    if (!reader.TakeRecords(records, count))
        return false;
    KRebuildOnNewCount(items, count, make);
    for (std::size_t i = 0; i < count; ++i)
        items[i]->DecodeRecord(records[i]);
    return true;
}

#endif
