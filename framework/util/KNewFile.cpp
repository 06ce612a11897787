#include "util/KNewFile.h"

#include "util/KFileSystem.h"
#include "util/KPathStyle.h"
#include "util/KPathText.h"
#include "util/KProcessId.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <exception>
#include <limits>
#include <random>

namespace {

const char kInfix[] = ".tmp.";

// Names tried before a Create gives up. Names are random: one is taken only by chance, or by a
// killed earlier process of the same identifier.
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

// The processes whose new files, each made beside the one before, the entry is, beginning with
// a new file of the file named fileName ("image.tmp.7.1", "image.tmp.7.0.tmp.8.2"); false for
// any other entry.
bool IsNewFileOf(const std::string& entry, const std::string& fileName, std::vector<uint32_t>& processes)
{
    processes.clear();
    if (entry.compare(0, fileName.size(), fileName) != 0)
        return false;
    const std::size_t infix = sizeof kInfix - 1;
    for (std::size_t at = fileName.size(); at < entry.size();) {
        if (entry.compare(at, infix, kInfix) != 0)
            return false;
        at += infix;
        const std::size_t dot = entry.find('.', at);
        if (dot == std::string::npos)
            return false;
        const std::size_t end = std::min(entry.find('.', dot + 1), entry.size());
        uint32_t process = 0;
        uint32_t number = 0;
        if (!ReadWrittenNumber(entry.substr(at, dot - at), process)
            || !ReadWrittenNumber(entry.substr(dot + 1, end - dot - 1), number))
            return false;
        processes.push_back(process);
        at = end;
    }
    return !processes.empty();
}

// Whether the entry is a new file of one of the names, with the processes its name holds.
bool IsNewFileOfAny(const std::string& entry, const std::vector<std::string>& names, std::vector<uint32_t>& processes)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return !name.empty() && IsNewFileOf(entry, name, processes);
    });
}

// A number nobody can guess.
uint32_t RandomNumber()
{
    try {
        std::random_device random;
        return static_cast<uint32_t>(random());
    } catch (const std::exception&) {
        // Without a source of randomness the numbers still differ, only easier to guess: a new
        // file's exclusive creation keeps it the process's own all the same.
        static std::atomic<uint32_t> sequence {0};
        return sequence++ ^ static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

}

KNewFile::KNewFile(const std::string& path) : target_(path)
{
    // The directory part as written, separator included, so that an entry's path is that part
    // and its name; a name alone lives in the working directory.
    const std::string separators = KFileSystem::PathStyle().GetSeparator() == '/' ? "/" : "/\\";
    const std::size_t split = target_.find_last_of(separators);
    directoryPart_ = split == std::string::npos ? std::string() : target_.substr(0, split + 1);
    targetName_ = target_.substr(directoryPart_.size());
}

KNewFile::KNewFile(const std::string& path, intptr_t directory) : KNewFile(path)
{
    givenDirectory_ = directory;
}

KNewFile::~KNewFile()
{
    Discard();
    CloseDirectory();
}

bool KNewFile::OpenDirectory(std::string& reason)
{
    if (!KPathText::IsWhole(target_, reason))
        return false;
    if (!directoryHeld_)
        directoryHeld_ = HoldDirectory(reason);
    return directoryHeld_;
}

bool KNewFile::Create(std::string& reason)
{
    return Make(-1, reason);
}

bool KNewFile::CreateLink(intptr_t file, std::string& reason)
{
    return Make(file, reason);
}

bool KNewFile::Make(intptr_t linkOf, std::string& reason)
{
    Discard();
    if (!OpenDirectory(reason))
        return false;
    KFileSystem::Search search;
    if (OpenSearch(search))
        RemoveLeftoversIn(search, {targetName_});
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name_ = NextName(targetName_);
        path_ = directoryPart_ + name_;
        const int opened = linkOf == -1 ? OpenExclusive(reason) : LinkExclusive(linkOf, reason);
        if (opened > 0)
            return true;
        if (opened < 0)
            break;
        reason = "every name tried was taken";
    }
    path_.clear();
    name_.clear();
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
    name_.clear();
}

void KNewFile::Discard()
{
    std::string ignored;
    static_cast<void>(Remove(ignored));
}

bool KNewFile::Remove(std::string& reason)
{
    std::string ignored;
    if (file_ != -1)
        CloseOpen(false, ignored);
    const bool removed = path_.empty() || RemoveFile(reason);
    path_.clear();
    name_.clear();
    return removed;
}

std::string KNewFile::NextName(const std::string& targetName)
{
    return targetName + kInfix + std::to_string(KGetCurrentProcessId()) + "." + std::to_string(RandomNumber());
}

void KNewFile::RemoveLeftovers(const std::string& directory, const std::vector<std::string>& names)
{
    KFileSystem::Search search;
    if (search.Open(directory.empty() ? "." : directory))
        RemoveLeftoversIn(search, names);
}

void KNewFile::RemoveLeftoversIn(KFileSystem::Search& search, const std::vector<std::string>& names)
{
    const uint32_t self = KGetCurrentProcessId();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::vector<uint32_t> processes;
    const std::vector<std::string> chosen =
        NamesToSweep(search, [&](const std::string& entry) { return IsNewFileOfAny(entry, names, processes); });
    KFileSystem::Status status;
    for (const std::string& entry : chosen) {
        // Looked at only now, and as itself (StatusOf): a link there is never followed. A file
        // written later than now (a clock set back, another host's clock) counts as young.
        if (!search.StatusOf(entry, status) || status.isDirectory || now - status.modificationTime < kLeftoverAgeSeconds)
            continue;
        const bool leftover = IsNewFileOfAny(entry, names, processes)
                              && std::none_of(processes.begin(), processes.end(), [self](uint32_t process) {
                                     return process == self || KProcessRuns(process);
                                 });
        // Removing is tidying up: the new file is made whatever it gives.
        if (leftover)
            static_cast<void>(search.Remove(entry));
    }
}

std::vector<std::string> KNewFile::NamesToSweep(KFileSystem::Search& search,
                                                const std::function<bool(const std::string&)>& ofForm)
{
    // A reservoir: past the first kSweepNames, the n-th name of the form takes the place of one
    // chosen at random with a chance of kSweepNames in n, so that each is kept as likely as any.
    std::vector<std::string> chosen;
    std::minstd_rand random(RandomNumber());
    uint64_t offered = 0;
    std::string entry;
    while (search.NextName(entry)) {
        if (!ofForm(entry))
            continue;
        ++offered;
        if (chosen.size() < kSweepNames) {
            chosen.push_back(entry);
            continue;
        }
        const uint64_t place = std::uniform_int_distribution<uint64_t>(0, offered - 1)(random);
        if (place < kSweepNames)
            chosen[place] = entry;
    }
    return chosen;
}
