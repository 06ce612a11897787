#include "util/KFileSystem.h"

#include "util/KFileDescriptor.h"
#include "util/KFileReplacement.h"
#include "util/KHeldDirectory.h"
#include "util/KNewFile.h"
#include "util/KPathStyle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

void FillStatus(const struct stat& st, KFileSystem::Status& status)
{
    status.isDirectory = S_ISDIR(st.st_mode);
    status.size = static_cast<int64_t>(st.st_size);
    status.modificationTime = static_cast<int64_t>(st.st_mtime);
    status.device = static_cast<uint64_t>(st.st_dev);
    status.inode = static_cast<uint64_t>(st.st_ino);
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path) == 0 ? 0 : -1;
}

// The source's bytes as the new file at the destination, with the permissions given.
bool CopyInto(const std::string& source, const std::string& destination, mode_t permissions)
{
    KFileReplacement copy(destination);
    copy.SetPermissions(permissions);
    std::string reason;
    return copy.Begin(reason) && copy.WriteFileContents(source, reason) && copy.Commit(reason);
}

// What became of giving the destination the file itself.
enum class Placement { kPlaced, kFailed, kNotPlaced };

// Whether the entry at the name is the file of the status.
bool NamesFile(int directory, const char* name, const struct stat& file)
{
    struct stat entry;
    return ::fstatat(directory, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && entry.st_dev == file.st_dev
           && entry.st_ino == file.st_ino;
}

// Removes the source's name of a file moved, where it still names that file: another entry renamed
// there meanwhile is not the move's to remove, and the file has left that name all the same. The
// destination is on the disk by then: a source's name that a crash brings back is a name too
// many, never a file lost. False when the name, still the file's, could not be removed.
bool RemoveSourceName(int from, const std::string& name, const struct stat& moved)
{
    return !NamesFile(from, name.c_str(), moved) || ::unlinkat(from, name.c_str(), 0) == 0;
}

// On one file system, the open file itself (the user's own, with one name) takes the
// destination's place: made runnable on its descriptor, given a new name of its own in the
// destination's directory, and exchanged with the entry at the destination in one step, so that
// the old destination stays, under that new name, until the destination's directory is on the
// disk. Until then nothing is sure: a failure at any step, the sync of the directory among them,
// takes back all of it, and the file, the source's name and the destination are as they were
// (mode, names, bytes). kNotPlaced, with everything as it was, where the file no longer has the
// source's name alone, cannot be given a further name, or the system cannot exchange two names
// there: a copy is then made instead.
Placement PlaceFile(int fd, const struct stat& moved, int from, const std::string& fromName, KNewFile& placed,
                    std::string& reason)
{
    const mode_t mode = moved.st_mode & 07777;
    // Runnable, and so no longer writable by others, before its one name is looked at again: a
    // user who could write to it may have given it a name of theirs since it was opened, and
    // can give it none from now on (the system lets only an owner, or one who may read and write
    // a file, give it a name). That one name must be the source's: one whose source name was
    // taken by another entry meanwhile may have a name elsewhere still.
    struct stat now;
    if (::fchmod(fd, 0755) != 0)
        return Placement::kFailed;
    if (::fstat(fd, &now) != 0 || now.st_nlink != 1 || !NamesFile(from, fromName.c_str(), now)
        || !placed.CreateLink(fd, reason)) {
        ::fchmod(fd, mode);
        return Placement::kNotPlaced;
    }
    const int to = static_cast<int>(placed.GetDirectoryHandle());
    const char* const name = placed.GetName().c_str();
    const char* const target = placed.GetTargetName().c_str();
    // Exchanged with what stands at the destination, or put where nothing stands; an entry
    // that comes or goes meanwhile is looked at again. A directory there is not replaced.
    bool exchanged = false;
    int renamed = -1;
    for (int attempt = 0; attempt < 3 && renamed != 0; ++attempt) {
        struct stat old;
        exchanged = ::fstatat(to, target, &old, AT_SYMLINK_NOFOLLOW) == 0;
        if (exchanged && S_ISDIR(old.st_mode)) {
            errno = EISDIR;
            break;
        }
        renamed = ::renameat2(to, name, to, target, exchanged ? RENAME_EXCHANGE : RENAME_NOREPLACE);
        if (renamed != 0 && errno != EEXIST && errno != ENOENT)
            break;
    }
    if (renamed != 0) {
        const bool unsupported = errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
        reason = KFileSystem::ErrorText(errno);
        placed.Discard();
        ::fchmod(fd, mode);
        return unsupported ? Placement::kNotPlaced : Placement::kFailed;
    }
    // What the exchange put at the new name: the old destination, removed once the move is sure.
    struct stat old {};
    const bool oldKept = exchanged && ::fstatat(to, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    // What stands at the destination is the file moved, unless another was renamed over it
    // meanwhile: that is no move of the file asked for, and the file stays at its source as it
    // was.
    if (!NamesFile(to, target, moved)) {
        placed.Release();
        ::fchmod(fd, mode);
        return Placement::kFailed;
    }
    if (!KHeldDirectory::Sync(to, reason)) {
        // Taken back: the old destination to its name, or the destination's name removed where
        // nothing stood, and the file's further name with it.
        if (exchanged) {
            if (oldKept && NamesFile(to, name, old))
                ::renameat2(to, name, to, target, RENAME_EXCHANGE);
        } else {
            ::unlinkat(to, target, 0);
        }
        placed.Discard();
        ::fchmod(fd, mode);
        return Placement::kFailed;
    }
    if (oldKept && NamesFile(to, name, old))
        ::unlinkat(to, name, 0);
    placed.Release();
    return Placement::kPlaced;
}

}

const KPathStyle& KFileSystem::PathStyle()
{
    return KPathStyle::Posix();
}

std::string KFileSystem::GetWorkingDirectory()
{
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return std::string(buffer.data());
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

bool KFileSystem::ChangeDirectory(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

std::string KFileSystem::GetExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

bool KFileSystem::GetStatus(const std::string& path, Status& status)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    FillStatus(st, status);
    return true;
}

bool KFileSystem::IsDirectoryEntry(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string KFileSystem::GetRealPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool KFileSystem::CanEnter(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool KFileSystem::CheckAccess(const std::string& path, bool read, bool write)
{
    int mode = (read ? R_OK : 0) | (write ? W_OK : 0);
    if (mode == 0)
        mode = F_OK;
    return ::access(path.c_str(), mode) == 0;
}

bool KFileSystem::MakeDirectory(const std::string& path)
{
    return ::mkdir(path.c_str(), 0755) == 0;
}

bool KFileSystem::Rename(const std::string& oldPath, const std::string& newPath)
{
    return std::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

bool KFileSystem::Remove(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

bool KFileSystem::RemoveTree(const std::string& path)
{
    return ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool KFileSystem::MayReplace(const std::string& path)
{
    std::string directory;
    std::string name;
    KHeldDirectory::Split(path, directory, name);
    // Where not even the directory can be seen, the copy itself tells whether a file can be made.
    const KFileDescriptor held(KHeldDirectory::Open(directory));
    return held.Get() < 0 || KHeldDirectory::MayReplace(held.Get(), name);
}

bool KFileSystem::CopyFile(const std::string& source, const std::string& destination)
{
    struct stat sourceStatus;
    if (::stat(source.c_str(), &sourceStatus) != 0 || S_ISDIR(sourceStatus.st_mode))
        return false;
    // Replacing a file by a copy of itself gains nothing; its other names would lose it. A link
    // to the source is only a name that the copy replaces.
    struct stat destinationStatus;
    if (::lstat(destination.c_str(), &destinationStatus) == 0 && destinationStatus.st_dev == sourceStatus.st_dev
        && destinationStatus.st_ino == sourceStatus.st_ino)
        return false;
    return CopyInto(source, destination, 0755);
}

bool KFileSystem::MoveFile(const std::string& source, const std::string& destination)
{
    // The source's directory held open, and the file itself by a descriptor: the move takes the
    // file it opened and nothing that is renamed over the source's name meanwhile. It is never
    // renamed, read or copied by that name again.
    std::string fromDirectory;
    std::string fromName;
    KHeldDirectory::Split(source, fromDirectory, fromName);
    const KFileDescriptor from(KHeldDirectory::Open(fromDirectory));
    // Only a source whose name the move may remove: the destination is replaced only by a move
    // that can end.
    if (from.Get() < 0 || !KHeldDirectory::MayReplace(from.Get(), fromName))
        return false;
    // Opened only to hold it: without reading where it may not be read, and never through a
    // link or into a FIFO's wait.
    int fd = ::openat(from.Get(), fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(from.Get(), fromName.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const KFileDescriptor file(fd);
    struct stat moved;
    if (fd < 0 || ::fstat(fd, &moved) != 0 || !S_ISREG(moved.st_mode))
        return false;
    std::string reason;
    KNewFile placed(destination);
    if (!placed.OpenDirectory(reason))
        return false;
    const int to = static_cast<int>(placed.GetDirectoryHandle());
    struct stat old;
    if (::fstatat(to, placed.GetTargetName().c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && old.st_dev == moved.st_dev
        && old.st_ino == moved.st_ino)
        return false;

    // The destination is handed the file itself only where it is the user's own and has the
    // source's name alone: a file with another name is another place's file too, which whoever
    // planted that name (another user who may write to it) would still write through. Anything
    // else is copied from the descriptor held into a new file of the user's, its owner's alone,
    // and its mode is never changed. A file of the user's own with no name but the source's, or
    // none left (another entry was renamed over it since it was opened), is made runnable.
    const bool named = NamesFile(from.Get(), fromName.c_str(), moved);
    struct stat now;
    const bool sole = moved.st_uid == ::geteuid()
                      && (named ? moved.st_nlink == 1 : ::fstat(fd, &now) == 0 && now.st_nlink == 0);
    const Placement placement = sole && named ? PlaceFile(fd, moved, from.Get(), fromName, placed, reason)
                                              : Placement::kNotPlaced;
    if (placement == Placement::kFailed)
        return false;
    if (placement == Placement::kPlaced) {
        if (!RemoveSourceName(from.Get(), fromName, moved))
            return false;
        // The file has the destination's name alone now, unless another user renamed the source's
        // name away (to a directory of theirs) before it could be removed: then a copy takes the
        // destination's place, and that name keeps the file, with its mode.
        if (::fstat(fd, &now) == 0 && now.st_nlink == 1) {
            static_cast<void>(KHeldDirectory::Sync(from.Get(), reason));
            return true;
        }
        ::fchmod(fd, moved.st_mode & 07777);
    }
    // Across file systems, or where no name can be given to the descriptor, a copy too. In the
    // destination's directory held since the look at the destination.
    KFileReplacement copy(destination, to);
    copy.SetPermissions(sole ? 0755 : moved.st_mode & 0700);
    if (!copy.Begin(reason) || !copy.WriteContentsOf(fd, reason) || !copy.Commit(reason)
        || !RemoveSourceName(from.Get(), fromName, moved))
        return false;
    static_cast<void>(KHeldDirectory::Sync(from.Get(), reason));
    return true;
}

void KFileSystem::SyncAll()
{
    ::sync();
}

std::string KFileSystem::ErrorText(int error)
{
    return std::strerror(error);
}

bool KFileSystem::GetSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes)
{
    struct statvfs st;
    if (::statvfs(path.c_str(), &st) != 0)
        return false;
    freeBytes = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
    totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    return true;
}

bool KFileSystem::Search::Open(const std::string& directory)
{
    Close();
    handle_ = ::opendir(directory.c_str());
    return handle_ != nullptr;
}

bool KFileSystem::Search::Next(std::string& name, Status& status)
{
    if (handle_ == nullptr)
        return false;
    DIR* dir = static_cast<DIR*>(handle_);
    while (TakeOne()) {
        const struct dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            return false;
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0)
            continue;
        name = entryName;
        FillStatus(st, status);
        return true;
    }
    return false;
}

bool KFileSystem::Search::OpenAt(intptr_t directory)
{
    Close();
    // A descriptor of its own for the same directory: the stream reads and closes it.
    const int fd = ::openat(static_cast<int>(directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    handle_ = ::fdopendir(fd);
    if (handle_ == nullptr)
        ::close(fd);
    return handle_ != nullptr;
}

bool KFileSystem::Search::Remove(const std::string& name)
{
    return handle_ != nullptr && ::unlinkat(::dirfd(static_cast<DIR*>(handle_)), name.c_str(), 0) == 0;
}

int KFileSystem::Search::Close()
{
    left_ = -1;
    if (handle_ == nullptr)
        return 0;
    DIR* dir = static_cast<DIR*>(handle_);
    handle_ = nullptr;
    return ::closedir(dir);
}
