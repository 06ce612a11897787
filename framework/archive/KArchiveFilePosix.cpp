#include "archive/KArchiveFile.h"

#include "util/KFileDescriptor.h"
#include "util/KFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemReason(int error)
{
    return std::strerror(error);
}

// The content of an open regular file of the given size, up to largest bytes and one more,
// which tells a file that holds more. The buffer holds a byte more than the size, so that a
// file read whole ends with a short read instead of one more call that reads nothing; a file
// that grew meanwhile is read on to its end or that limit.
bool ReadWhole(int fd, std::size_t size, std::size_t largest, std::string& contents, std::string& reason)
{
    std::string data(std::min(size, largest) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == data.size()) {
            if (used > largest)
                break;
            data.resize(std::min(data.size() * 2, largest + 1));
        }
        const ssize_t n = ::read(fd, &data[used], data.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = SystemReason(errno);
            return false;
        }
        used += static_cast<std::size_t>(n);
        if (n == 0 || used < data.size())
            break;
    }
    data.resize(used);
    contents.swap(data);
    return true;
}

}

KArchiveFile::Contents KArchiveFile::Load(const std::string& path, std::size_t largest)
{
    Contents contents;
    // Non-blocking, so that a FIFO does not hang the opener; it is refused as no regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        contents.reason = SystemReason(error);
        contents.access = error == ENOENT || error == ENOTDIR ? Access::Missing : Access::Unreadable;
        return contents;
    }
    KFileDescriptor file(fd);
    struct stat status;
    if (::fstat(fd, &status) != 0)
        contents.reason = SystemReason(errno);
    else if (!S_ISREG(status.st_mode))
        contents.reason = "not a regular file";
    else if (IsWithin(static_cast<uintmax_t>(status.st_size), largest, contents.reason)
             && ReadWhole(fd, static_cast<std::size_t>(status.st_size), largest, contents.text, contents.reason))
        contents.read = IsWithin(contents.text.size(), largest, contents.reason);
    if (!file.Close()) {
        contents.reason = SystemReason(errno);
        contents.access = Access::CloseFailed;
        return contents;
    }
    contents.access = Access::Readable;
    return contents;
}

bool KArchiveFile::Replace(const std::string& path, const std::string& contents, std::string& reason)
{
    // Links are followed: the file they name is replaced, the link stays.
    const std::string resolved = KFileSystem::GetRealPath(path);
    const std::string target = resolved.empty() ? path : resolved;

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !KFileSystem::CheckAccess(target, false, true)) {
        reason = SystemReason(errno);
        return false;
    }

    RemoveLeftovers(target);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = TemporaryName(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        reason = SystemReason(errno);
        return false;
    }
    KFileDescriptor file(fd);

    bool written = file.WriteAll(contents.data(), contents.size());
    if (!written)
        reason = SystemReason(errno);
    if (written && exists) {
        // Ownership is kept where the process may keep it (as root); permissions always.
        const bool ownerKept = ::fchown(file.Get(), old.st_uid, old.st_gid) == 0;
        static_cast<void>(ownerKept);
        if (::fchmod(file.Get(), old.st_mode & 07777) != 0) {
            reason = SystemReason(errno);
            written = false;
        }
    }
    if (written && ::fsync(file.Get()) != 0) {
        reason = SystemReason(errno);
        written = false;
    }
    if (!file.Close() && written) {
        reason = SystemReason(errno);
        written = false;
    }
    if (written && !KFileSystem::Rename(temporary, target)) {
        reason = SystemReason(errno);
        written = false;
    }
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}
