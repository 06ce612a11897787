#include "util/KNewFile.h"

#include "util/KFileSystem.h"
#include "util/KHeldDirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool KNewFile::HoldDirectory(std::string& reason)
{
    const int fd = givenDirectory_ != -1 ? ::fcntl(static_cast<int>(givenDirectory_), F_DUPFD_CLOEXEC, 0)
                                         : KHeldDirectory::Open(directoryPart_);
    if (fd < 0) {
        reason = KFileSystem::ErrorText(errno);
        return false;
    }
    directory_ = fd;
    return true;
}

void KNewFile::CloseDirectory()
{
    if (directory_ != -1)
        ::close(static_cast<int>(directory_));
    directory_ = -1;
}

void KNewFile::RemoveLeftoversAt(intptr_t directory, const std::vector<std::string>& names)
{
    KFileSystem::Search search;
    if (search.OpenAt(directory))
        RemoveLeftoversIn(search, names);
}

bool KNewFile::OpenSearch(KFileSystem::Search& search) const
{
    return directory_ != -1 && search.OpenAt(directory_);
}

int KNewFile::OpenExclusive(std::string& reason)
{
    // O_EXCL follows no link and opens nothing that exists. The file is its owner's alone from
    // its first moment: a descriptor that another user opened before a later mode narrowed it
    // would outlive the narrowing.
    const int fd = ::openat(static_cast<int>(directory_), name_.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = KFileSystem::ErrorText(errno);
        return errno == EEXIST ? 0 : -1;
    }
    struct stat made;
    if (::fstat(fd, &made) != 0) {
        reason = KFileSystem::ErrorText(errno);
        ::unlinkat(static_cast<int>(directory_), name_.c_str(), 0);
        ::close(fd);
        return -1;
    }
    device_ = static_cast<uint64_t>(made.st_dev);
    inode_ = static_cast<uint64_t>(made.st_ino);
    file_ = fd;
    return 1;
}

int KNewFile::LinkExclusive(intptr_t file, std::string& reason)
{
    const int fd = static_cast<int>(file);
    const int directory = static_cast<int>(directory_);
    struct stat held;
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        reason = "no regular file is open";
        return -1;
    }
    // A descriptor is named directly only with leave to look up any file (CAP_DAC_READ_SEARCH);
    // without it, through the name /proc gives the descriptor, which names the open file itself
    // whatever has been renamed since. Neither ever follows what stands at a name now.
    int made = ::linkat(fd, "", directory, name_.c_str(), AT_EMPTY_PATH);
    if (made != 0 && errno != EEXIST) {
        const std::string named = "/proc/self/fd/" + std::to_string(fd);
        made = ::linkat(AT_FDCWD, named.c_str(), directory, name_.c_str(), AT_SYMLINK_FOLLOW);
    }
    if (made != 0) {
        reason = KFileSystem::ErrorText(errno);
        return errno == EEXIST ? 0 : -1;
    }
    // The name is the file's own from now on: only it is removed with the object.
    struct stat named;
    if (::fstatat(directory, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev
        || named.st_ino != held.st_ino) {
        reason = "the new name does not name the file";
        device_ = 0;
        inode_ = 0;
        return -1;
    }
    device_ = static_cast<uint64_t>(held.st_dev);
    inode_ = static_cast<uint64_t>(held.st_ino);
    return 1;
}

bool KNewFile::Write(const char* data, std::size_t size, std::string& reason)
{
    while (size > 0) {
        const ssize_t written = file_ == -1 ? -1 : ::write(static_cast<int>(file_), data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            reason = file_ == -1 ? "no new file is open" : KFileSystem::ErrorText(written == 0 ? EIO : errno);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool KNewFile::WriteContentsOf(intptr_t file, std::string& reason)
{
    std::vector<char> buffer(64 * 1024);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(static_cast<int>(file), buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = "the source cannot be read: " + KFileSystem::ErrorText(errno);
            return false;
        }
        if (got == 0)
            return true;
        if (!Write(buffer.data(), static_cast<std::size_t>(got), reason))
            return false;
        at += got;
    }
}

bool KNewFile::CloseOpen(bool toDisk, std::string& reason)
{
    const int fd = static_cast<int>(file_);
    file_ = -1;
    bool done = !toDisk || ::fsync(fd) == 0;
    if (!done)
        reason = KFileSystem::ErrorText(errno);
    if (::close(fd) != 0 && done) {
        reason = KFileSystem::ErrorText(errno);
        done = false;
    }
    return done;
}

void KNewFile::AdoptReplacement()
{
    struct stat entry;
    if (!name_.empty()
        && ::fstatat(static_cast<int>(directory_), name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(entry.st_mode)) {
        device_ = static_cast<uint64_t>(entry.st_dev);
        inode_ = static_cast<uint64_t>(entry.st_ino);
    }
}

bool KNewFile::RemoveFile(std::string& reason)
{
    // Only the file made goes: in a directory that others may write to, another entry may stand
    // at its name by now.
    struct stat entry;
    if (::fstatat(static_cast<int>(directory_), name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0
        || static_cast<uint64_t>(entry.st_dev) != device_ || static_cast<uint64_t>(entry.st_ino) != inode_)
        return true;
    if (::unlinkat(static_cast<int>(directory_), name_.c_str(), 0) == 0)
        return true;
    reason = KFileSystem::ErrorText(errno);
    return false;
}

bool KNewFile::ReadAll(std::string& contents, std::string& reason) const
{
    contents.clear();
    // Opened in the directory held, and only when it is still the file made: never what another
    // entry at the path, or a directory put at the path's directory, holds.
    const int fd = name_.empty() ? -1
                                 : ::openat(static_cast<int>(directory_), name_.c_str(),
                                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = name_.empty() ? "no new file was made" : KFileSystem::ErrorText(errno);
        return false;
    }
    struct stat opened;
    bool read = ::fstat(fd, &opened) == 0 && static_cast<uint64_t>(opened.st_dev) == device_
                && static_cast<uint64_t>(opened.st_ino) == inode_;
    if (!read)
        reason = "the file made is no longer at its name";
    char buffer[4096];
    while (read) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = KFileSystem::ErrorText(errno);
            read = false;
        }
        if (got <= 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return read;
}
