#ifndef KFILEDESCRIPTOR_H
#define KFILEDESCRIPTOR_H

#include <cerrno>
#include <cstddef>
#include <unistd.h>

// A POSIX file descriptor that is closed when it goes out of scope, unless it was closed on
// purpose. For the platform files only.
class KFileDescriptor {
public:
    explicit KFileDescriptor(int fd) : fd_(fd) {}
    ~KFileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    KFileDescriptor(const KFileDescriptor&) = delete;
    KFileDescriptor& operator=(const KFileDescriptor&) = delete;

    int Get() const { return fd_; }

    // Writes all the bytes, however the system splits them. False, with errno set, on failure.
    bool WriteAll(const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                if (written == 0)
                    errno = EIO;
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    // False, with errno set, when closing fails.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

#endif
