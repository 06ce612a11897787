#include "api/net/KFileTransferDirectory.h"

#include "api/net/KFileTransferWorkDirectory.h"
#include "util/KNewFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the directory open on the descriptor is this user's and nobody else may enter it.
bool IsPrivate(int directory, struct stat& status)
{
    return ::fstat(directory, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
           && (status.st_mode & 077) == 0;
}

// Whether the path names the directory itself (a link there is not it).
bool Names(const std::string& path, const struct stat& directory)
{
    struct stat named;
    return ::lstat(path.c_str(), &named) == 0 && named.st_dev == directory.st_dev && named.st_ino == directory.st_ino;
}

}

KFileTransferDirectory::~KFileTransferDirectory()
{
    Close();
}

bool KFileTransferDirectory::Open(const std::string& path)
{
    Close();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // Checked through a descriptor of the directory itself, so that nothing can be swapped in
    // between the check and the change of mode, nor between the check and the work; a link is
    // refused outright. One that others could write to is refused too: narrowing it now would
    // leave what they may have put there.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    const bool usable = ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 022) == 0
                        && ((status.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    if (!usable) {
        ::close(fd);
        return false;
    }
    path_ = path;
    handle_ = fd;
    held_ = true;
    return true;
}

bool KFileTransferDirectory::MakeOwn()
{
    Close();
    const std::string path = KFileTransferMakeOwnWorkDirectory();
    if (path.empty())
        return false;
    // Locked at once, while the directory is too young for any sweep to take it: from then on no
    // sweep does, in whatever process namespace it runs.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || !IsPrivate(fd, status) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0 && Names(path, status))
            ::rmdir(path.c_str());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    path_ = path;
    handle_ = fd;
    held_ = true;
    own_ = true;
    return true;
}

bool KFileTransferDirectory::IsUsable() const
{
    struct stat status {};
    return held_ && IsPrivate(static_cast<int>(handle_), status) && Names(path_, status);
}

void KFileTransferDirectory::RemoveLeftoverWorkFiles() const
{
    if (held_)
        KNewFile::RemoveLeftoversAt(handle_, {kFileTransferImageName, kFileTransferListingName});
}

void KFileTransferDirectory::Close()
{
    if (!held_)
        return;
    const int fd = static_cast<int>(handle_);
    // Tidying up, while the lock still keeps sweeps out: a listing handed out and still held keeps
    // the directory, and what stands at its path when it is no longer the directory stays.
    struct stat status {};
    if (own_ && ::fstat(fd, &status) == 0 && Names(path_, status))
        ::rmdir(path_.c_str());
    ::close(fd);
    path_.clear();
    handle_ = -1;
    held_ = false;
    own_ = false;
}
