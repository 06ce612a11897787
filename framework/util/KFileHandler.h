#ifndef KFILEHANDLER_H
#define KFILEHANDLER_H

#include <string>

// Paths, the working directory, directory searches and file operations. A caller makes one on
// the stack, uses it and lets it go; only an open directory search outlives a call.
//
// CheckPermissions, Rename and DeleteFile report a failure as the root of the calling thread's
// error tree and return its code; every other operation answers by its result alone.
class KFileHandler {
public:
    KFileHandler() = default;
    KFileHandler(const KFileHandler&) = delete;
    KFileHandler& operator=(const KFileHandler&) = delete;

    // 0 when the process may read the path (mode bit 4) and write it (bit 2); with neither bit,
    // 0 when it exists. Other bits are ignored. Otherwise 1900.
    int CheckPermissions(const std::string& path, int mode);

    // 0, or 1901 when the entry cannot be renamed.
    int Rename(const std::string& oldName, const std::string& newName);

    // 0, or 1902 when the file (or empty directory) cannot be removed.
    int DeleteFile(const std::string& path);
};

#endif
