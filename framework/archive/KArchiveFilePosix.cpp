#include "archive/KArchiveFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemReason(int error)
{
    return std::strerror(error);
}

// Closes a descriptor on every path out of a scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    // 0, or the errno of a failed close.
    int Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::string& contents, std::string& reason)
{
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = n < 0 ? SystemReason(errno) : "nothing written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file a path ends at, links followed; the path itself when it names nothing yet.
std::string ResolveTarget(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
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
    Descriptor file(fd);
    const int error = file.Close();
    if (error != 0) {
        reason = SystemReason(error);
        return Access::CloseFailed;
    }
    return Access::Readable;
}

bool KArchiveFile::Read(const std::string& path, std::string& contents, std::string& reason)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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
    const std::string target = ResolveTarget(path);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && ::access(target.c_str(), W_OK) != 0) {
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
    Descriptor file(fd);

    bool written = WriteAll(file.Get(), contents, reason);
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
    const int closeError = file.Close();
    if (written && closeError != 0) {
        reason = SystemReason(closeError);
        written = false;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        reason = SystemReason(errno);
        written = false;
    }
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}
