#include "util/KFileReplacement.h"

#include "util/KFileSystem.h"
#include "util/KPathText.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool KFileReplacement::Begin(std::string& reason)
{
    Discard();
    if (!KPathText::IsWhole(path_, reason))
        return false;
    RemoveLeftovers(path_);

    // Only a regular file at the name hands on its permissions; a link there is replaced, not
    // looked through.
    struct stat old;
    const bool keep = ::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary_ = TemporaryName(path_);
        // Made here and now, never found: O_EXCL follows no link and opens nothing that exists.
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        reason = KFileSystem::ErrorText(errno);
        temporary_.clear();
        return false;
    }
    file_ = fd;
    if (keep && !hasPermissions_) {
        // The owner is kept where the process may keep it (as root); the permissions always.
        const bool ownerKept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        static_cast<void>(ownerKept);
    }
    if ((keep || hasPermissions_)
        && ::fchmod(fd, hasPermissions_ ? static_cast<mode_t>(permissions_ & 07777) : old.st_mode & 07777) != 0) {
        reason = KFileSystem::ErrorText(errno);
        Discard();
        return false;
    }
    return true;
}

bool KFileReplacement::Write(const char* data, std::size_t size, std::string& reason)
{
    while (size > 0) {
        const ssize_t written = file_ < 0 ? -1 : ::write(static_cast<int>(file_), data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            reason = file_ < 0 ? "no new file is open" : KFileSystem::ErrorText(written == 0 ? EIO : errno);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool KFileReplacement::Commit(std::string& reason)
{
    if (file_ < 0) {
        reason = "no new file is open";
        return false;
    }
    const int fd = static_cast<int>(file_);
    file_ = -1;
    bool done = ::fsync(fd) == 0;
    if (!done)
        reason = KFileSystem::ErrorText(errno);
    if (::close(fd) != 0 && done) {
        reason = KFileSystem::ErrorText(errno);
        done = false;
    }
    if (done && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        reason = KFileSystem::ErrorText(errno);
        done = false;
    }
    if (!done)
        ::unlink(temporary_.c_str());
    temporary_.clear();
    return done;
}

void KFileReplacement::Discard()
{
    if (file_ >= 0)
        ::close(static_cast<int>(file_));
    file_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}
