#include "api/net/KFileTransferWorkDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether the path names a directory of this user's that nobody else may enter.
bool IsPrivateDirectory(const char* path)
{
    const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    const bool own = ::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
    ::close(descriptor);
    return own;
}

}

std::string KFileTransferWorkDirectory()
{
    const char* const runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/' || !IsPrivateDirectory(runtime))
        return std::string();
    return std::string(runtime) + "/orvane-ft";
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

std::string KFileTransferMakeOwnWorkDirectory()
{
    // mkdtemp makes the directory only where nothing stood, for the user alone.
    const std::string pattern = "/tmp/orvane-ft-" + std::to_string(::geteuid()) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return ::mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}
