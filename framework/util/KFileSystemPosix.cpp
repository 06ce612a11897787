#include "util/KFileSystem.h"

#include "util/KFileDescriptor.h"
#include "util/KFileReplacement.h"
#include "util/KHeldDirectory.h"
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
    // Both ends in directories held open, and the file itself by a descriptor: whatever is renamed
    // over either name meanwhile, the mode goes to the file that moves and nowhere else.
    std::string fromDirectory;
    std::string fromName;
    std::string toDirectory;
    std::string toName;
    KHeldDirectory::Split(source, fromDirectory, fromName);
    KHeldDirectory::Split(destination, toDirectory, toName);
    const KFileDescriptor from(KHeldDirectory::Open(fromDirectory));
    const KFileDescriptor to(KHeldDirectory::Open(toDirectory));
    if (from.Get() < 0 || to.Get() < 0)
        return false;
    // Opened only to hold it: without reading, and never through a link or into a FIFO's wait.
    int fd = ::openat(from.Get(), fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(from.Get(), fromName.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const KFileDescriptor file(fd);
    struct stat moved;
    struct stat fromStatus;
    struct stat toStatus;
    if (fd < 0 || ::fstat(fd, &moved) != 0 || !S_ISREG(moved.st_mode) || ::fstat(from.Get(), &fromStatus) != 0
        || ::fstat(to.Get(), &toStatus) != 0)
        return false;
    std::string reason;
    const bool oneDirectory = fromStatus.st_dev == toStatus.st_dev && fromStatus.st_ino == toStatus.st_ino;
    if (fromStatus.st_dev == toStatus.st_dev) {
        // Runnable before it takes its place, so that no name is ever made runnable afterwards.
        if (::fchmod(fd, 0755) != 0)
            return false;
        if (::renameat(from.Get(), fromName.c_str(), to.Get(), toName.c_str()) == 0) {
            // What took the place is the file made runnable, unless the source's name was
            // renamed over meanwhile: that is no move of the file asked for.
            struct stat placed;
            const bool same = ::fstatat(to.Get(), toName.c_str(), &placed, AT_SYMLINK_NOFOLLOW) == 0
                              && placed.st_dev == moved.st_dev && placed.st_ino == moved.st_ino;
            const bool kept = KHeldDirectory::Sync(to.Get(), reason)
                              && (oneDirectory || KHeldDirectory::Sync(from.Get(), reason));
            return same && kept;
        }
        const int error = errno;
        ::fchmod(fd, moved.st_mode & 07777);
        // A bind mount of one file system is another place to rename into.
        if (error != EXDEV)
            return false;
    }
    // Across file systems the copy is made runnable as it is made; the source goes only once the
    // copy stands, and only the file that was copied.
    if (!CopyInto(source, destination, 0755))
        return false;
    struct stat left;
    return ::fstatat(from.Get(), fromName.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0 && left.st_dev == moved.st_dev
           && left.st_ino == moved.st_ino && ::unlinkat(from.Get(), fromName.c_str(), 0) == 0
           && KHeldDirectory::Sync(from.Get(), reason);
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
