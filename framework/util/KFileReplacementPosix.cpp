#include "util/KFileReplacement.h"

#include "util/KFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

bool KFileReplacement::Begin(std::string& reason)
{
    if (!newFile_.Create(reason))
        return false;
    // Only a regular file at the name hands on its permissions; a link there is replaced, not
    // looked through.
    struct stat old;
    const bool keep = ::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const int fd = static_cast<int>(newFile_.GetHandle());
    if (keep && !hasPermissions_) {
        // The owner is kept where the process may keep it (as root); the permissions always.
        const bool ownerKept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        static_cast<void>(ownerKept);
    }
    if ((keep || hasPermissions_)
        && ::fchmod(fd, hasPermissions_ ? static_cast<mode_t>(permissions_ & 07777) : old.st_mode & 07777) != 0) {
        reason = KFileSystem::ErrorText(errno);
        newFile_.Discard();
        return false;
    }
    return true;
}

bool KFileReplacement::Commit(std::string& reason)
{
    if (!newFile_.Close(true, reason)) {
        newFile_.Discard();
        return false;
    }
    if (std::rename(newFile_.GetPath().c_str(), path_.c_str()) != 0) {
        reason = KFileSystem::ErrorText(errno);
        newFile_.Discard();
        return false;
    }
    newFile_.Release();
    return true;
}
