#ifndef KARCHIVEFILE_H
#define KARCHIVEFILE_H

#include <string>

// The archive's own file access: reading a file whole, and replacing it so that a failed or
// interrupted save leaves the previous file whole. Each failure comes with a short reason for
// the error text.
class KArchiveFile {
public:
    enum class Access { Readable, Missing, Unreadable, CloseFailed };

    // What Load found. Only a file that does not exist is Missing; one that exists but cannot
    // be opened for reading is Unreadable; one that was opened but could not be closed again
    // is CloseFailed, whatever reading it gave.
    struct Contents {
        Access access = Access::Missing;
        // True when text holds the whole file: it is a regular file and reading it succeeded.
        bool read = false;
        std::string text;
        // Why the file could not be opened, read or closed.
        std::string reason;
    };

    // Opens the file once, reads it whole when it is a regular file and closes it again.
    static Contents Load(const std::string& path);

    // Writes a new file beside the old one and renames it into place. An existing file keeps
    // its permissions; one that may not be written is left alone. A symbolic link is followed,
    // so the file it names is replaced.
    static bool Replace(const std::string& path, const std::string& contents, std::string& reason);
};

#endif
