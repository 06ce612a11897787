#include "archive/KArchiveFile.h"

#include "util/KFileDescriptor.h"
#include "util/KFileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemReason(int error)
{
    return std::strerror(error);
}

std::string TemporaryName(const std::string& target)
{
    static std::atomic<unsigned> sequence{0};
    return target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(sequence++);
}

}

KArchiveFile::Access KArchiveFile::Probe(const std::string& path, std::string& reason)
{
    // Non-blocking, so that a FIFO does not hang the opener; reading refuses it later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        reason = SystemReason(error);
        return error == ENOENT || error == ENOTDIR ? Access::Missing : Access::Unreadable;
    }
    KFileDescriptor file(fd);
    if (!file.Close()) {
        reason = SystemReason(errno);
        return Access::CloseFailed;
    }
    return Access::Readable;
}

bool KArchiveFile::Read(const std::string& path, std::string& contents, std::string& reason)
{
    KFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        reason = SystemReason(errno);
        return false;
    }
    struct stat status;
    if (::fstat(file.Get(), &status) != 0) {
        reason = SystemReason(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = "not a regular file";
        return false;
    }

    std::string data;
    data.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = SystemReason(errno);
            return false;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    contents.swap(data);
    return true;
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
