#include "util/KFileSystem.h"

#include "util/KFileReplacement.h"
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

// The directory that holds the entry at the path, as written.
std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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
    // Where nothing can be seen at the path, the copy itself tells whether a file can be made.
    struct stat entry;
    if (::lstat(path.c_str(), &entry) != 0)
        return true;
    if (S_ISDIR(entry.st_mode))
        return false;
    const std::string directory = DirectoryOf(path);
    struct stat holder;
    if (::stat(directory.c_str(), &holder) != 0
        || ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    // In a sticky directory an entry goes only at the hand of its owner, of the directory's
    // owner, or of a process that may ignore owners (root is taken for one).
    const uid_t self = ::geteuid();
    return (holder.st_mode & S_ISVTX) == 0 || self == 0 || entry.st_uid == self || holder.st_uid == self;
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
    if (std::rename(source.c_str(), destination.c_str()) == 0)
        return true;
    struct stat sourceStatus;
    if (errno != EXDEV || ::stat(source.c_str(), &sourceStatus) != 0)
        return false;
    // Across file systems the destination entry is replaced, as the rename would have.
    return CopyInto(source, destination, sourceStatus.st_mode & 07777) && ::unlink(source.c_str()) == 0;
}

bool KFileSystem::MakeRunnable(const std::string& path)
{
    return ::fchmodat(AT_FDCWD, path.c_str(), 0755, AT_SYMLINK_NOFOLLOW) == 0;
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

int KFileSystem::Search::Close()
{
    if (handle_ == nullptr)
        return 0;
    DIR* dir = static_cast<DIR*>(handle_);
    handle_ = nullptr;
    return ::closedir(dir);
}
