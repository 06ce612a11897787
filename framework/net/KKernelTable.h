#ifndef KKERNELTABLE_H
#define KKERNELTABLE_H

#include "net/KCommandRunner.h"
#include "net/KTableFile.h"

#include <string>
#include <vector>

// What the routing and ARP tables share: a snapshot of one of the kernel's table files, read
// whole or not at all, and changes made by a system command after which the table reads its
// file again. Neither uses the error tree nor the event log: operations answer true or false.
// The entry type parses a line's kColumnCount columns with FromColumns.
template <class Entry>
class KKernelTable {
public:
    // Replaces the entries by the file's lines; false, with no entries, unless the file was read
    // whole. The file name is remembered only after a successful read.
    bool ReadFromFile(const std::string& fileName)
    {
        entries_.clear();
        std::vector<std::vector<std::string>> rows;
        if (!KReadTableFile(fileName, Entry::kColumnCount, rows))
            return false;
        for (const std::vector<std::string>& columns : rows)
            entries_.push_back(Entry::FromColumns(columns));
        fileName_ = fileName;
        return true;
    }

    void GetEntries(std::vector<Entry>& entries) const { entries = entries_; }
    std::size_t GetNumberOfEntries() const { return entries_.size(); }
    const std::string& GetFileName() const { return fileName_; }

    // A copy of the entry at the index; false for an index at or beyond the number of entries.
    bool GetEntry(std::size_t index, Entry& entry) const
    {
        if (index >= entries_.size())
            return false;
        entry = entries_[index];
        return true;
    }

protected:
    // The runner starts the commands (null: the system's); it is not owned.
    explicit KKernelTable(KCommandRunner* runner) : runner_(runner ? runner : KCommandRunner::GetSystemRunner()) {}

    // Runs the command, then reads the table again from the remembered file. A change counts
    // only when both succeed: a table never read has no file to read again.
    bool RunAndReadAgain(const std::vector<std::string>& command)
    {
        const bool done = runner_->Run(command);
        const bool read = ReadFromFile(fileName_);
        return done && read;
    }

    KCommandRunner* runner_;
    std::vector<Entry> entries_;
    std::string fileName_;
};

#endif
