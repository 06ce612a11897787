#include "util/KFileReplacement.h"

#include "util/KFileSystem.h"
#include "util/KHeldDirectory.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode of a file made anew: read and write for all, less the process's umask. The umask is
// read where the system shows it; changing it to read it would widen, for that instant, what
// the host program's other threads create. Without it the file is its owner's alone.
mode_t NewFileMode()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr)
        return 0600;
    unsigned int umask = 0;
    bool found = false;
    char line[256];
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
        found = std::sscanf(line, "Umask: %o", &umask) == 1;
    std::fclose(status);
    return found ? static_cast<mode_t>(0666 & ~umask) : 0600;
}

// Whether no user but the owner given (and root) may make or rename entries in the directory:
// only then can a file of that owner's at a name there be taken for one the owner put there.
bool OnlyOwnerWrites(int directory, uid_t owner)
{
    struct stat holder;
    return ::fstat(directory, &holder) == 0 && (holder.st_uid == owner || holder.st_uid == 0)
           && (holder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}

bool KFileReplacement::Begin(std::string& reason)
{
    refused_ = false;
    handsOn_ = false;
    if (!newFile_.OpenDirectory(reason))
        return false;
    const int directory = static_cast<int>(newFile_.GetDirectoryHandle());
    const char* const name = newFile_.GetTargetName().c_str();
    // The entry as it stands, a link not looked through.
    struct stat old;
    const bool regular = ::fstatat(directory, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    if (keeps_ == Keeps::kUnwritableFile && regular && ::faccessat(directory, name, W_OK, AT_EACCESS) != 0) {
        reason = KFileSystem::ErrorText(errno);
        refused_ = true;
    } else if (keeps_ == Keeps::kWhatMayNotBeRemoved && !KHeldDirectory::MayReplace(directory, name)) {
        reason = "the entry at the path may not be replaced";
        refused_ = true;
    }
    if (refused_ || !newFile_.Create(reason))
        return false;
    // Only the user's own file with this one name hands on its permissions: another user's mode
    // says nothing of who may read this user's bytes, nor does a hard link's, which may have
    // been planted by a user who may write to the file and so reads whatever takes that mode.
    // Root keeps another user's file, with its owner, only where no other user may have put it.
    const uid_t self = ::geteuid();
    if (regular && old.st_nlink == 1
        && (old.st_uid == self || (self == 0 && OnlyOwnerWrites(directory, old.st_uid)))) {
        handsOn_ = true;
        oldPermissions_ = old.st_mode & 07777;
        oldOwner_ = old.st_uid;
        oldGroup_ = old.st_gid;
    }
    return true;
}

bool KFileReplacement::Commit(std::string& reason)
{
    inPlace_ = false;
    const int fd = static_cast<int>(newFile_.GetHandle());
    if (fd == -1) {
        reason = "no new file is open";
        return false;
    }
    if (handsOn_ && !hasPermissions_) {
        // The owner is kept where the process may keep it (as root, or the group of a user's own
        // file), before the mode: a change of owner clears the set-id bits.
        const bool ownerKept = ::fchown(fd, oldOwner_, oldGroup_) == 0;
        static_cast<void>(ownerKept);
    }
    const mode_t mode = hasPermissions_ ? static_cast<mode_t>(permissions_ & 07777)
                        : handsOn_      ? static_cast<mode_t>(oldPermissions_)
                                        : NewFileMode();
    if (::fchmod(fd, mode) != 0) {
        reason = KFileSystem::ErrorText(errno);
        newFile_.Discard();
        return false;
    }
    if (!newFile_.Close(true, reason)) {
        newFile_.Discard();
        return false;
    }
    const int directory = static_cast<int>(newFile_.GetDirectoryHandle());
    if (::renameat(directory, newFile_.GetName().c_str(), directory, newFile_.GetTargetName().c_str()) != 0) {
        reason = KFileSystem::ErrorText(errno);
        newFile_.Discard();
        return false;
    }
    newFile_.Release();
    // Renamed, the new file stands at the path; only the directory on the disk makes that last.
    // Where that fails the old file is gone all the same, and the failure says so.
    if (KHeldDirectory::Sync(directory, reason))
        return true;
    inPlace_ = true;
    reason = "the new file is in place but not yet sure on the disk: " + reason;
    return false;
}
