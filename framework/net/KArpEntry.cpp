/*
 * Turns the six text columns of one ARP table line into an entry.
 */
#include "net/KArpEntry.h"

#include "net/KTableFile.h"

KArpEntry KArpEntry::FromColumns(const std::vector<std::string>& columns)
{
    // The columns are indexed unchecked, so the caller must pass at least six.
    KArpEntry entry;
    entry.ipAddress_ = columns[0];
    entry.hwType_ = static_cast<uint32_t>(KTableNumber(columns[1], 16));
    entry.flags_ = static_cast<uint32_t>(KTableNumber(columns[2], 16));
    entry.hwAddress_ = columns[3];
    entry.mask_ = columns[4];
    entry.device_ = columns[5];
    return entry;
}
