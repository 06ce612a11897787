#include "api/net/KFileTransferWorkDirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string KFileTransferWorkDirectory()
{
    return "/tmp/orvane-ft-" + std::to_string(::geteuid());
}

bool KFileTransferPrepareWorkDirectory(const std::string& directory)
{
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // Checked through a descriptor of the directory itself, so that nothing can be swapped in
    // between the check and the change of mode; a link is refused outright. One that others
    // could write to is refused too: narrowing it now would leave what they may have put there.
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    const bool usable = ::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid()
                        && (status.st_mode & 022) == 0
                        && ((status.st_mode & 077) == 0 || ::fchmod(descriptor, 0700) == 0);
    ::close(descriptor);
    return usable;
}
