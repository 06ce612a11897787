#include "archive/KArchiveFile.h"

#include "util/KFileSystem.h"
#include "util/KPathStyle.h"
#include "util/KProcessId.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <limits>

namespace {

const char kTemporaryInfix[] = ".tmp.";

// A number as std::to_string writes an unsigned 32-bit value: decimal digits without a
// leading zero.
bool ReadWrittenNumber(const std::string& text, uint32_t& value)
{
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > std::numeric_limits<uint32_t>::max())
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

// The process whose save of the file named fileName left the entry behind; false for any
// other entry.
bool IsTemporaryOf(const std::string& entry, const std::string& fileName, uint32_t& process)
{
    const std::string prefix = fileName + kTemporaryInfix;
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::size_t dot = entry.find('.', prefix.size());
    uint32_t save = 0;
    return dot != std::string::npos
           && ReadWrittenNumber(entry.substr(prefix.size(), dot - prefix.size()), process)
           && ReadWrittenNumber(entry.substr(dot + 1), save);
}

}

std::string KArchiveFile::TemporaryName(const std::string& target)
{
    static std::atomic<uint32_t> sequence{0};
    return target + kTemporaryInfix + std::to_string(KGetCurrentProcessId()) + "." + std::to_string(sequence++);
}

void KArchiveFile::RemoveLeftovers(const std::string& target)
{
    // The directory part as written, separator included, so that an entry's path is that part
    // and its name; a name alone lives in the working directory.
    const std::string separators = KFileSystem::PathStyle().GetSeparator() == '/' ? "/" : "/\\";
    const std::size_t split = target.find_last_of(separators);
    const std::string directory = split == std::string::npos ? std::string() : target.substr(0, split + 1);
    const std::string fileName = target.substr(directory.size());

    KFileSystem::Search search;
    if (fileName.empty() || !search.Open(directory.empty() ? "." : directory))
        return;
    const uint32_t self = KGetCurrentProcessId();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::string entry;
    KFileSystem::Status status;
    while (search.Next(entry, status)) {
        uint32_t process = 0;
        // A file written later than now (a clock set back, another host's clock) counts as young.
        const bool old = now - status.modificationTime >= kLeftoverAgeSeconds;
        if (status.isDirectory || !old || !IsTemporaryOf(entry, fileName, process) || process == self
            || KProcessRuns(process))
            continue;
        // Removing is tidying up: the save goes on whatever it gives.
        static_cast<void>(KFileSystem::Remove(directory + entry));
    }
}

bool KArchiveFile::IsWithin(uintmax_t size, std::size_t largest, std::string& reason)
{
    if (size <= largest)
        return true;
    reason = "the file is larger than " + std::to_string(largest) + " bytes";
    return false;
}
