#include "util/KNewFile.h"

#include "util/KFileSystem.h"
#include "util/KPathStyle.h"
#include "util/KPathText.h"
#include "util/KProcessId.h"

#include <atomic>
#include <ctime>
#include <limits>

namespace {

const char kInfix[] = ".tmp.";

// Names tried before a Create gives up: taken names are those of earlier processes of the same
// identifier that were killed, each number at most once.
const int kAttempts = 100;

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

// The process whose new file beside the file named fileName the entry is; false for any other
// entry.
bool IsNewFileOf(const std::string& entry, const std::string& fileName, uint32_t& process)
{
    const std::string prefix = fileName + kInfix;
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::size_t dot = entry.find('.', prefix.size());
    uint32_t number = 0;
    return dot != std::string::npos && ReadWrittenNumber(entry.substr(prefix.size(), dot - prefix.size()), process)
           && ReadWrittenNumber(entry.substr(dot + 1), number);
}

}

KNewFile::KNewFile(const std::string& path) : target_(path)
{
}

KNewFile::~KNewFile()
{
    Discard();
}

bool KNewFile::Create(std::string& reason)
{
    Discard();
    if (!KPathText::IsWhole(target_, reason))
        return false;
    RemoveLeftovers(target_);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        path_ = NextName(target_);
        const int opened = OpenExclusive(reason);
        if (opened > 0)
            return true;
        if (opened < 0)
            break;
        reason = "every name tried was taken";
    }
    path_.clear();
    return false;
}

bool KNewFile::Close(bool toDisk, std::string& reason)
{
    if (file_ == -1) {
        reason = "no new file is open";
        return false;
    }
    return CloseOpen(toDisk, reason);
}

void KNewFile::Release()
{
    std::string ignored;
    if (file_ != -1)
        CloseOpen(false, ignored);
    path_.clear();
}

void KNewFile::Discard()
{
    std::string ignored;
    if (file_ != -1)
        CloseOpen(false, ignored);
    if (!path_.empty())
        RemoveFile();
    path_.clear();
}

std::string KNewFile::NextName(const std::string& target)
{
    static std::atomic<uint32_t> sequence {0};
    return target + kInfix + std::to_string(KGetCurrentProcessId()) + "." + std::to_string(sequence++);
}

void KNewFile::RemoveLeftovers(const std::string& target)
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
        if (status.isDirectory || !old || !IsNewFileOf(entry, fileName, process) || process == self
            || KProcessRuns(process))
            continue;
        // Removing is tidying up: the new file is made whatever it gives.
        static_cast<void>(KFileSystem::Remove(directory + entry));
    }
}
