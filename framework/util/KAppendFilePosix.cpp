#include "util/KAppendFile.h"

#include "util/KFileDescriptor.h"
#include "util/KFileSystem.h"
#include "util/KPathText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool KAppendFile::Append(const std::string& path, const std::string& text, std::string& reason)
{
    if (!KPathText::IsWhole(path, reason))
        return false;
    // A link at the name fails the open instead of being followed; a FIFO there cannot hold the
    // opener, and is refused as no regular file. The file is made with its final mode at once,
    // so no narrowing is left for another user to be quicker than.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = errno == ELOOP ? "a symbolic link stands at the path" : KFileSystem::ErrorText(errno);
        return false;
    }
    KFileDescriptor file(fd);
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        reason = KFileSystem::ErrorText(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    // A second name of a file is another file's name: a hard link planted here would send the
    // text into whatever file it names. Nor is another user's file this process's to add to.
    if (status.st_nlink > 1) {
        reason = "the file has more than one name (a hard link)";
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        reason = "the file belongs to another user";
        return false;
    }
    if (!file.WriteAll(text.data(), text.size()) || !file.Close()) {
        reason = KFileSystem::ErrorText(errno);
        return false;
    }
    return true;
}
