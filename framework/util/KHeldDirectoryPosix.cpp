#include "util/KHeldDirectory.h"

#include "util/KFileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int KHeldDirectory::Open(const std::string& directory)
{
    return ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void KHeldDirectory::Split(const std::string& path, std::string& directory, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool KHeldDirectory::MayReplace(int directory, const std::string& name)
{
    // Where nothing can be seen under the name, making the file tells whether one can be made.
    struct stat entry;
    if (::fstatat(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    if (S_ISDIR(entry.st_mode))
        return false;
    struct stat holder;
    if (::fstat(directory, &holder) != 0 || ::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    // In a sticky directory an entry goes only at the hand of its owner, of the directory's
    // owner, or of a process that may ignore owners (root is taken for one).
    const uid_t self = ::geteuid();
    return (holder.st_mode & S_ISVTX) == 0 || self == 0 || entry.st_uid == self || holder.st_uid == self;
}

bool KHeldDirectory::Sync(int directory, std::string& reason)
{
    if (::fsync(directory) == 0 || errno == EINVAL)
        return true;
    reason = "the directory could not be put on the disk: " + KFileSystem::ErrorText(errno);
    return false;
}
