#ifndef KARCHIVEFILE_H
#define KARCHIVEFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

// The archive's own file access: reading a file whole, and replacing it so that a failed or
// interrupted save leaves the previous file whole (KFileReplacement). Each failure comes with a
// short reason for the error text. A name that holds a NUL byte is refused before any file call.
class KArchiveFile {
public:
    enum class Access { Readable, Missing, Unreadable, CloseFailed };

    // What Load found. Only a file that does not exist is Missing; one that exists but cannot
    // be opened for reading, or is no regular file (a directory, a FIFO), is Unreadable; one
    // that was opened but could not be closed again is CloseFailed, whatever reading it gave.
    struct Contents {
        Access access = Access::Missing;
        // True when text holds the whole file: it is a regular file of at most the largest
        // size asked for, and reading it succeeded.
        bool read = false;
        std::string text;
        // Why the file could not be opened, read or closed.
        std::string reason;
    };

    // Opens the file once, reads it whole when it is a regular file of at most largest bytes
    // (a larger one is never read, nor a file that grows beyond it while it is read) and
    // closes it again.
    static Contents Load(const std::string& path, std::size_t largest);

    // Writes a new file beside the old one and renames it into place (KFileReplacement). An
    // existing file of the user's own with no other name keeps its permissions; one that may not
    // be written is left alone. A symbolic link at the name is replaced itself, and the file it
    // names is never written. A failure whose new file took the old one's place all the same
    // (its directory could not be put on the disk) says so in its reason.
    static bool Replace(const std::string& path, const std::string& contents, std::string& reason);

private:
    // Whether a file of that size may be read; false with the reason when it is larger than
    // largest bytes.
    static bool IsWithin(uintmax_t size, std::size_t largest, std::string& reason);
};

#endif
