#ifndef KARCHIVEFILE_H
#define KARCHIVEFILE_H

#include <string>

// The archive's own file access: whether a file can be read, reading it whole, and replacing
// it so that a failed or interrupted save leaves the previous file whole. Each failure comes
// with a short reason for the error text.
class KArchiveFile {
public:
    enum class Access { Readable, Missing, Unreadable, CloseFailed };

    // Only a file that does not exist is Missing; one that exists but cannot be opened for
    // reading is Unreadable.
    static Access Probe(const std::string& path, std::string& reason);

    // The whole content of a regular file.
    static bool Read(const std::string& path, std::string& contents, std::string& reason);

    // Writes a new file beside the old one and renames it into place. An existing file keeps
    // its permissions; one that may not be written is left alone. A symbolic link is followed,
    // so the file it names is replaced.
    static bool Replace(const std::string& path, const std::string& contents, std::string& reason);
};

#endif
