#include "probe/core/KLogDumpFile.h"

#include "log/KLogger.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    const std::string::size_type slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        reason = "no file name";
        return false;
    }
    if (!MayReplace(path, reason))
        return false;

    // A directory only this process can enter, on the same file system as the target, so that
    // nobody can put anything in the way of the file while it is written and the rename cannot
    // cross file systems.
    std::string pattern = directory + "/.Sondrix-dump-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        reason = std::strerror(errno);
        return false;
    }
    const std::string privateDirectory(buffer.data());
    const std::string written = privateDirectory + "/" + name;

    bool ok = KLogger::WriteBinary(written, application, build) == 0;
    if (!ok)
        reason = "the dump could not be written";
    if (ok && ::access(written.c_str(), F_OK) != 0) {
        reason = "there is no event log to dump";
        ok = false;
    }
    // Checked again just before the rename, which itself replaces a directory entry and never
    // writes through it.
    if (ok && !MayReplace(path, reason))
        ok = false;
    if (ok && std::rename(written.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        ok = false;
    }
    ::unlink(written.c_str());
    ::rmdir(privateDirectory.c_str());
    return ok;
}
