#include "probe/core/KLogDumpFile.h"

#include "log/KLogger.h"
#include "util/KPathText.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Whether nothing, or only a regular file, stands at the path (a link is not followed).
bool MayReplace(const std::string& path, std::string& reason)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return true;
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = S_ISLNK(status.st_mode) ? "a symbolic link stands at the path" : "not a regular file";
        return false;
    }
    return true;
}

}

bool KLogDumpFile::Write(const std::string& path, const std::string& application, const std::string& build,
                         std::string& reason)
{
    if (!KPathText::IsWhole(path, reason))
        return false;
    const std::string::size_type slash = path.rfind('/');
    if (path.empty() || slash == path.size() - 1) {
        reason = "no file name";
        return false;
    }
    if (!MayReplace(path, reason))
        return false;
    if (!KLogger::GetInstance()) {
        reason = "there is no event log to dump";
        return false;
    }
    // The dump's new file takes the path's place in one step: a link put there meanwhile is
    // replaced, not written through.
    if (KLogger::WriteBinary(path, application, build) != 0) {
        reason = "the dump could not be written";
        return false;
    }
    return true;
}
