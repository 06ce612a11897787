#include "api/net/KFileTransferWorkDirectory.h"

#include "util/KFileSystem.h"
#include "util/KNewFile.h"
#include "util/KProcessId.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Where a transfer makes a directory of its own, and the start of the names it gives them.
const char kOwnDirectoryParent[] = "/tmp";

std::string OwnDirectoryPrefix()
{
    return "orvane-ft-" + std::to_string(::geteuid()) + ".";
}

// The process whose directory of its own the name is ("orvane-ft-UID.PID.XXXXXX", this user's,
// the prefix OwnDirectoryPrefix's); false for any other name.
bool IsOwnDirectoryOf(const std::string& name, const std::string& prefix, uint32_t& process)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::size_t dot = name.find('.', prefix.size());
    if (dot == std::string::npos || dot == prefix.size() || dot - prefix.size() > 10 || name.size() - dot - 1 != 6)
        return false;
    uint64_t number = 0;
    for (std::size_t at = prefix.size(); at < dot; ++at) {
        if (name[at] < '0' || name[at] > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(name[at] - '0');
    }
    if (number > UINT32_MAX)
        return false;
    process = static_cast<uint32_t>(number);
    return true;
}

// Whether the path names a directory of this user's that nobody else may enter.
bool IsPrivateDirectory(const char* path)
{
    const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    const bool own = ::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
    ::close(descriptor);
    return own;
}

}

std::string KFileTransferWorkDirectory()
{
    const char* const runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/' || !IsPrivateDirectory(runtime))
        return std::string();
    return std::string(runtime) + "/orvane-ft";
}

std::string KFileTransferMakeOwnWorkDirectory()
{
    // mkdtemp makes the directory only where nothing stood, for the user alone.
    // The process in the name tells a later transfer whether the directory may still be in use.
    const std::string pattern = std::string(kOwnDirectoryParent) + "/" + OwnDirectoryPrefix()
                                + std::to_string(KGetCurrentProcessId()) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return ::mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

void KFileTransferRemoveLeftoverOwnDirectories()
{
    const int parent = ::open(kOwnDirectoryParent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    // Names read, and only those of the user's form looked at, no more than the bound of them:
    // what others plant in /tmp costs a transfer the reading of its names and a bounded number
    // of looks, none of which follows a link, and hides no leftover of the user's for good.
    const uint32_t self = KGetCurrentProcessId();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::string prefix = OwnDirectoryPrefix();
    KFileSystem::Search entries;
    std::vector<std::string> names;
    if (entries.OpenAt(parent))
        names = KNewFile::NamesToSweep(entries, [&prefix, self](const std::string& name) {
            uint32_t process = 0;
            return IsOwnDirectoryOf(name, prefix, process) && process != self;
        });
    entries.Close();
    for (const std::string& name : names) {
        uint32_t process = 0;
        if (!IsOwnDirectoryOf(name, prefix, process) || KProcessRuns(process))
            continue;
        // Only a real directory of the user's that nobody else may enter: what another user
        // put at such a name is not this user's to empty, and a link's directory is not the one
        // the name says.
        const int directory = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (directory < 0)
            continue;
        struct stat status {};
        // A directory changed later than now (a clock set back) counts as young. One that a
        // transfer holds is locked, in whatever process namespace it runs: the lock is tried,
        // never waited for, and held until the directory is emptied and removed.
        const bool left = ::fstat(directory, &status) == 0 && status.st_uid == ::geteuid()
                          && (status.st_mode & 077) == 0
                          && now - static_cast<int64_t>(status.st_mtime) >= KNewFile::kLeftoverAgeSeconds
                          && ::flock(directory, LOCK_EX | LOCK_NB) == 0;
        // Tidying up: whatever is still in it keeps it, and nothing else depends on it; what
        // stands at the name by then, when it is no longer that directory, stays.
        struct stat named {};
        if (left) {
            KNewFile::RemoveLeftoversAt(directory, {kFileTransferImageName, kFileTransferListingName});
            if (::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == status.st_dev
                && named.st_ino == status.st_ino)
                static_cast<void>(::unlinkat(parent, name.c_str(), AT_REMOVEDIR));
        }
        ::close(directory);
    }
    ::close(parent);
}
