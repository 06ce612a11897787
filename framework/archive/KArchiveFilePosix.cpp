#include "archive/KArchiveFile.h"

#include "util/KFileDescriptor.h"
#include "util/KFileSystem.h"
#include "util/KPathText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
            reason = KFileSystem::ErrorText(errno);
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
    if (!KPathText::IsWhole(path, contents.reason)) {
        contents.access = Access::Unreadable;
        return contents;
    }
    // Non-blocking, so that a FIFO does not hang the opener; it is refused as no regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        contents.reason = KFileSystem::ErrorText(error);
        contents.access = error == ENOENT || error == ENOTDIR ? Access::Missing : Access::Unreadable;
        return contents;
    }
    KFileDescriptor file(fd);
    // What stands at the name but is no file (a directory, a FIFO) cannot be read as one.
    Access access = Access::Readable;
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        contents.reason = KFileSystem::ErrorText(errno);
    } else if (!S_ISREG(status.st_mode)) {
        contents.reason = S_ISDIR(status.st_mode) ? "a directory, not a regular file" : "not a regular file";
        access = Access::Unreadable;
    } else if (IsWithin(static_cast<uintmax_t>(status.st_size), largest, contents.reason)
               && ReadWhole(fd, static_cast<std::size_t>(status.st_size), largest, contents.text, contents.reason)) {
        contents.read = IsWithin(contents.text.size(), largest, contents.reason);
    }
    if (!file.Close()) {
        contents.reason = KFileSystem::ErrorText(errno);
        contents.access = Access::CloseFailed;
        return contents;
    }
    contents.access = access;
    return contents;
}
