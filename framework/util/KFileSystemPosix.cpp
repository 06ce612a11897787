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

// Whether the entry at the name is the file of the status.
bool NamesFile(int directory, const char* name, const struct stat& file)
{
    struct stat entry;
    return ::fstatat(directory, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && entry.st_dev == file.st_dev
           && entry.st_ino == file.st_ino;
}

// Whether the error says that the file system cannot give such a name or exchange names.
bool Unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// What became of a move's placement of a file at its destination.
enum class Placement { kPlaced, kFailed, kNotPlaced };

// What a placement put at the destination, and what it took from there.
struct Placed {
    // The file at the destination's new name: the file moved, or its copy.
    struct stat file {};
    // The old destination, kept under the new name by the exchange.
    bool oldKept = false;
    struct stat old {};
    // The old destination, renamed over where the file system exchanges no names: gone.
    bool overwrote = false;
    // Another entry, not the file, stood at the new name when it was put in place.
    bool foreign = false;
};

// Puts the new name beside the destination in the destination's place in one step: exchanged
// with the entry there, which stays under the new name until the move is sure, or renamed where
// nothing stands; an entry that comes or goes meanwhile is looked at again. A directory there is
// not replaced. Where the file system exchanges no names, and overwriting is allowed, the new name
// is renamed over the entry, which goes at once. What the step put at the destination is looked
// at before anything else: in a directory that others may write to, another user may have
// renamed an entry of theirs over the new name just before, and the step then put theirs in the
// destination's place. Such an entry is exchanged back at once, the old destination to its name,
// and nothing is placed (foreign); where nothing stood at the destination, theirs stays there, as
// where they had renamed it there themselves. 0, or the error.
int PutInPlace(int to, const KNewFile& made, bool overwrite, Placed& placed)
{
    const char* const name = made.GetName().c_str();
    const char* const target = made.GetTargetName().c_str();
    int error = EEXIST;
    bool exchanged = false;
    for (int attempt = 0; attempt < 3 && (error == EEXIST || error == ENOENT); ++attempt) {
        struct stat old;
        exchanged = ::fstatat(to, target, &old, AT_SYMLINK_NOFOLLOW) == 0;
        if (exchanged && S_ISDIR(old.st_mode))
            return EISDIR;
        error = ::renameat2(to, name, to, target, exchanged ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0 ? 0 : errno;
        const bool overwriting = error != 0 && overwrite && Unsupported(error);
        placed.overwrote = overwriting && exchanged;
        if (overwriting) {
            exchanged = false;
            error = ::renameat(to, name, to, target) == 0 ? 0 : errno;
        }
    }
    if (error != 0)
        return error;
    if (!NamesFile(to, target, placed.file)) {
        placed.foreign = true;
        if (exchanged)
            ::renameat2(to, name, to, target, RENAME_EXCHANGE);
        return EEXIST;
    }
    placed.oldKept = exchanged && ::fstatat(to, name, &placed.old, AT_SYMLINK_NOFOLLOW) == 0;
    return 0;
}

// Takes a placement back, and puts that on the disk where it can: the old destination to its
// name where the file put there still stands at it, and the file's new name removed. Where
// another entry took the destination's name meanwhile, the old destination goes back only where
// nothing stands there by then, and otherwise goes, as it would have without the move. A copy
// that was renamed over the old destination stays, whole. All in the destination's directory
// held: one renamed meanwhile sends none of it elsewhere.
void TakeBack(int to, KNewFile& made, const Placed& placed)
{
    const char* const name = made.GetName().c_str();
    const char* const target = made.GetTargetName().c_str();
    const bool oldThere = placed.oldKept && NamesFile(to, name, placed.old);
    if (NamesFile(to, target, placed.file)) {
        if (oldThere)
            ::renameat2(to, name, to, target, RENAME_EXCHANGE);
        else if (!placed.overwrote)
            ::unlinkat(to, target, 0);
    } else if (oldThere && ::renameat2(to, name, to, target, RENAME_NOREPLACE) != 0 && errno == EEXIST) {
        ::unlinkat(to, name, 0);
    }
    made.Discard();
    std::string ignored;
    static_cast<void>(KHeldDirectory::Sync(to, ignored));
}

// Puts the new name beside the destination, a further name of the file moved or a copy of it,
// either on the disk by then, in the destination's place, and then removes the source's name.
// The source's name goes only once the destination is sure: its directory is on the disk and its
// entry is still the file put there. Until then any failure, the removal of the source's name
// among them, takes all of it back (TakeBack): the source has its name, mode and links as they
// were and the destination is as it was, and a crash at any moment leaves the file whole at the
// source's name at least. kNotPlaced, with all of it taken back, where the file handed on itself
// cannot be: the file system exchanges no names, or the file has other names than the source's
// and the destination's by then; a copy is then made instead.
Placement Place(int fd, const struct stat& moved, const struct stat& file, int from, const std::string& fromName,
                KNewFile& made, bool itself, std::string& reason)
{
    const int to = static_cast<int>(made.GetDirectoryHandle());
    Placed placed;
    placed.file = file;
    const int error = PutInPlace(to, made, !itself, placed);
    if (error != 0) {
        reason = placed.foreign ? "another entry stood at the move's new name" : KFileSystem::ErrorText(error);
        // The entry at the new name by now is not the move's to remove: only the file made goes.
        made.Discard();
        std::string ignored;
        if (placed.foreign)
            static_cast<void>(KHeldDirectory::Sync(to, ignored));
        return itself && Unsupported(error) ? Placement::kNotPlaced : Placement::kFailed;
    }
    if (placed.oldKept && S_ISDIR(placed.old.st_mode)) {
        reason = KFileSystem::ErrorText(EISDIR);
        TakeBack(to, made, placed);
        return Placement::kFailed;
    }
    if (!KHeldDirectory::Sync(to, reason)) {
        TakeBack(to, made, placed);
        return Placement::kFailed;
    }
    // A second look at the file's names, the destination's looked at last before the source's
    // name goes. Another entry that took the destination's name since the file was put there
    // leaves the file at the source. A file handed on itself must have the source's name and the
    // destination's alone: one that was given another name meanwhile, or whose source name was
    // taken or renamed away, is copied instead, and keeps its mode, since whoever gave it that
    // name may still reach it.
    const bool named = NamesFile(from, fromName.c_str(), moved);
    struct stat now;
    const bool namesKept = !itself || (named && ::fstat(fd, &now) == 0 && now.st_nlink == 2);
    if (!NamesFile(to, made.GetTargetName().c_str(), file)) {
        reason = "another entry took the destination's name";
        TakeBack(to, made, placed);
        return Placement::kFailed;
    }
    if (!namesKept) {
        TakeBack(to, made, placed);
        return Placement::kNotPlaced;
    }
    // Another entry renamed to the source's name meanwhile is not the move's to remove, and the
    // file has left that name all the same.
    if (named && ::unlinkat(from, fromName.c_str(), 0) != 0) {
        reason = "the source's name could not be removed: " + KFileSystem::ErrorText(errno);
        TakeBack(to, made, placed);
        return Placement::kFailed;
    }
    // Made runnable only now that it lies at the destination alone, and only while no name has
    // been given to it since the look: such a name keeps the file as it was. A mode that a crash
    // takes back leaves it its owner's alone, never more open.
    if (itself && ::fstat(fd, &now) == 0 && now.st_nlink == 1)
        static_cast<void>(::fchmod(fd, 0755));
    if (placed.oldKept && NamesFile(to, made.GetName().c_str(), placed.old))
        ::unlinkat(to, made.GetName().c_str(), 0);
    made.Release();
    // The destination is on the disk by then: a source's name that a crash brings back is a name
    // too many, never a file lost.
    static_cast<void>(KHeldDirectory::Sync(from, reason));
    return Placement::kPlaced;
}

// The file itself, of the user's own, with the source's name alone, and no other user may write
// to it, as the destination: given a further name in the destination's directory, put on the
// disk, and placed. kNotPlaced where it cannot be handed on.
Placement PlaceItself(int fd, const struct stat& moved, int from, const std::string& fromName, KNewFile& made,
                      std::string& reason)
{
    if (!made.CreateLink(fd, reason))
        return Placement::kNotPlaced;
    // On the disk before it takes the destination's place, as a save's new file is: a file
    // written just before the move would otherwise lie empty at both names after a crash.
    if (::fsync(fd) != 0) {
        reason = KFileSystem::ErrorText(errno);
        return Placement::kFailed;
    }
    return Place(fd, moved, moved, from, fromName, made, true, reason);
}

// A copy of the file held as the destination: a new file of the user's, written from the
// descriptor, given the mode and put on the disk, and placed.
Placement PlaceCopy(int fd, const struct stat& moved, int from, const std::string& fromName, KNewFile& made,
                    mode_t mode, std::string& reason)
{
    if (!made.Create(reason) || !made.WriteContentsOf(fd, reason))
        return Placement::kFailed;
    struct stat copy;
    const int out = static_cast<int>(made.GetHandle());
    if (::fchmod(out, mode) != 0 || ::fstat(out, &copy) != 0) {
        reason = KFileSystem::ErrorText(errno);
        return Placement::kFailed;
    }
    if (!made.Close(true, reason))
        return Placement::kFailed;
    return Place(fd, moved, copy, from, fromName, made, false, reason);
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
    KNewFile made(destination);
    if (!made.OpenDirectory(reason))
        return false;
    const int to = static_cast<int>(made.GetDirectoryHandle());
    struct stat old;
    if (::fstatat(to, made.GetTargetName().c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && old.st_dev == moved.st_dev
        && old.st_ino == moved.st_ino)
        return false;

    // The destination is handed the file itself only where it is the user's own, has the source's
    // name alone, and no other user may write to it: a file with another name is another place's
    // file too, which whoever planted that name (another user who may write to it) would still
    // write through, and a descriptor that another user opened for writing would write the
    // destination. Anything else is copied from the descriptor held into a new file of the user's,
    // and its mode is never changed. The copy is runnable where the file is the user's own with
    // no other name (or none left: another entry was renamed over it since it was opened), and
    // its owner's alone otherwise.
    const bool named = NamesFile(from.Get(), fromName.c_str(), moved);
    struct stat now;
    const bool sole = moved.st_uid == ::geteuid()
                      && (named ? moved.st_nlink == 1 : ::fstat(fd, &now) == 0 && now.st_nlink == 0);
    const bool itself = sole && named && (moved.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    Placement placement = itself ? PlaceItself(fd, moved, from.Get(), fromName, made, reason) : Placement::kNotPlaced;
    // Across file systems, or where no name can be given to the descriptor, a copy too, in the
    // destination's directory held since the look at the destination.
    if (placement == Placement::kNotPlaced)
        placement = PlaceCopy(fd, moved, from.Get(), fromName, made, sole ? 0755 : moved.st_mode & 0700, reason);
    return placement == Placement::kPlaced;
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
    std::string entry;
    while (NextName(entry)) {
        struct stat st;
        if (::fstatat(::dirfd(static_cast<DIR*>(handle_)), entry.c_str(), &st, 0) != 0)
            continue;
        name = entry;
        FillStatus(st, status);
        return true;
    }
    return false;
}

bool KFileSystem::Search::NextName(std::string& name)
{
    if (handle_ == nullptr)
        return false;
    while (const struct dirent* entry = ::readdir(static_cast<DIR*>(handle_))) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            name = entry->d_name;
            return true;
        }
    }
    return false;
}

bool KFileSystem::Search::StatusOf(const std::string& name, Status& status) const
{
    struct stat st;
    if (handle_ == nullptr || ::fstatat(::dirfd(static_cast<DIR*>(handle_)), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    FillStatus(st, status);
    return true;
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
    if (handle_ == nullptr)
        return 0;
    DIR* dir = static_cast<DIR*>(handle_);
    handle_ = nullptr;
    return ::closedir(dir);
}
