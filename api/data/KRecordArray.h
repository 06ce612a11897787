#ifndef KRECORDARRAY_H
#define KRECORDARRAY_H

#include <cstddef>
#include <memory>
#include <vector>

class KMessageReader;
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

#endif
