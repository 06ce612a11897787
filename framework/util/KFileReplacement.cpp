#include "util/KFileReplacement.h"

#include "util/KFileSystem.h"
#include "util/KPathStyle.h"
#include "util/KProcessId.h"

#include <atomic>
#include <ctime>
#include <fstream>
#include <limits>
#include <vector>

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

// The process whose replacement of the file named fileName left the entry behind; false for
// any other entry.
bool IsTemporaryOf(const std::string& entry, const std::string& fileName, uint32_t& process)
{
    const std::string prefix = fileName + kTemporaryInfix;
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::size_t dot = entry.find('.', prefix.size());
    uint32_t replacement = 0;
    return dot != std::string::npos
           && ReadWrittenNumber(entry.substr(prefix.size(), dot - prefix.size()), process)
           && ReadWrittenNumber(entry.substr(dot + 1), replacement);
}

}

KFileReplacement::KFileReplacement(const std::string& path) : path_(path)
{
}

KFileReplacement::~KFileReplacement()
{
    Discard();
}

void KFileReplacement::SetPermissions(uint32_t permissions)
{
    hasPermissions_ = true;
    permissions_ = permissions;
}

bool KFileReplacement::WriteFileContents(const std::string& source, std::string& reason)
{
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        reason = "the source cannot be opened";
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got > 0 && !Write(buffer.data(), got, reason))
            return false;
    }
    if (in.bad()) {
        reason = "the source cannot be read";
        return false;
    }
    return true;
}

bool KFileReplacement::Replace(const std::string& path, const std::string& contents, std::string& reason)
{
    KFileReplacement replacement(path);
    return replacement.Begin(reason) && replacement.Write(contents.data(), contents.size(), reason)
           && replacement.Commit(reason);
}

std::string KFileReplacement::TemporaryName(const std::string& target)
{
    static std::atomic<uint32_t> sequence{0};
    return target + kTemporaryInfix + std::to_string(KGetCurrentProcessId()) + "." + std::to_string(sequence++);
}

void KFileReplacement::RemoveLeftovers(const std::string& target)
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
        // Removing is tidying up: the replacement goes on whatever it gives.
        static_cast<void>(KFileSystem::Remove(directory + entry));
    }
}
