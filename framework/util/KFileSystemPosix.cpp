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
    // A file with other names is another place's file too: its mode is never changed, and a
    // copy of it is its owner's alone. A file with this one name, or none left (another entry
    // was renamed over it since it was opened), is made runnable, on its own descriptor, before
    // it takes its place.
    const bool alone = moved.st_nlink <= 1;
    const mode_t mode = moved.st_mode & 07777;
    std::string reason;

    // On one file system the file itself takes the destination's place: under a new name of its
    // own in the destination's directory, renamed over the destination in one step.
    KNewFile placed(destination);
    if (!placed.OpenDirectory(reason))
        return false;
    const int to = static_cast<int>(placed.GetDirectoryHandle());
    struct stat old;
    if (::fstatat(to, placed.GetTargetName().c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && old.st_dev == moved.st_dev
        && old.st_ino == moved.st_ino)
        return false;
    bool inPlace = false;
    if (placed.CreateLink(fd, reason)) {
        const bool runnable = !alone || ::fchmod(fd, 0755) == 0;
        if (!runnable
            || ::renameat(to, placed.GetName().c_str(), to, placed.GetTargetName().c_str()) != 0) {
            if (alone)
                ::fchmod(fd, mode);
            return false;
        }
        // Both names of one file stay after such a rename: the new one goes.
        placed.Discard();
        // What stands at the destination is the file moved, unless another was renamed over it
        // meanwhile: that is no move of the file asked for, and the file stays at its source as
        // it was.
        struct stat now;
        if (::fstatat(to, placed.GetTargetName().c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != moved.st_dev
            || now.st_ino != moved.st_ino) {
            if (alone)
                ::fchmod(fd, mode);
            return false;
        }
        inPlace = KHeldDirectory::Sync(to, reason);
    } else {
        // Across file systems, or where no name can be given to the descriptor, a copy of the
        // file opened, read from its descriptor.
        KFileReplacement copy(destination);
        copy.SetPermissions(alone ? 0755 : mode & 0700);
        inPlace = copy.Begin(reason) && copy.WriteContentsOf(fd, reason) && copy.Commit(reason);
    }
    // A move whose destination is not yet sure on the disk keeps its source.
    if (!inPlace)
        return false;
    // The source's name goes only where it still names the file moved; another entry renamed
    // there meanwhile is not this move's to remove, and the file has left that name all the same.
    struct stat left;
    if (::fstatat(from.Get(), fromName.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0 && left.st_dev == moved.st_dev
        && left.st_ino == moved.st_ino && ::unlinkat(from.Get(), fromName.c_str(), 0) != 0)
        return false;
    return KHeldDirectory::Sync(from.Get(), reason);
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
    while (const struct dirent* entry = ::readdir(dir)) {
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
    if (handle_ == nullptr)
        return 0;
    DIR* dir = static_cast<DIR*>(handle_);
    handle_ = nullptr;
    return ::closedir(dir);
}
