#include "util/KNewFile.h"

#include "util/KFileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int KNewFile::OpenExclusive(std::string& reason)
{
    // O_EXCL follows no link and opens nothing that exists.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        file_ = fd;
        return 1;
    }
    reason = KFileSystem::ErrorText(errno);
    return errno == EEXIST ? 0 : -1;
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

void KNewFile::RemoveFile() const
{
    ::unlink(path_.c_str());
}
