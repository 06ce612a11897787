#ifndef KTABLEFILE_H
#define KTABLEFILE_H

#include <string>
#include <vector>

// The kernel's table files ("/proc/net/route", "/proc/net/arp"): a header line, then one line
// per entry whose columns are separated by runs of blanks and tabs.

// Reads every line after the header, split into the given number of columns; the last column
// takes the whole rest of its line. False, with no rows, when the file cannot be opened or
// read, or when a line is longer than 511 characters or lacks a column: a table is read whole
// or not at all.
bool KReadTableFile(const std::string& fileName, std::size_t columnCount, std::vector<std::vector<std::string>>& rows);

// A number of a column in the given base, read up to the first character that is not part of
// it, so that blanks padding a line do no harm; a hexadecimal column may carry "0x".
unsigned long KTableNumber(const std::string& column, int base);

// Copies every entry the predicate accepts, in table order, into the emptied list; true when
// there was at least one.
template <class Entry, class Predicate>
bool KCollectEntries(const std::vector<Entry>& entries, Predicate accepts, std::vector<Entry>& found)
{
    found.clear();
    for (const Entry& entry : entries) {
        if (accepts(entry))
            found.push_back(entry);
    }
    return !found.empty();
}

#endif
