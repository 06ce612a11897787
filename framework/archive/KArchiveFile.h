#ifndef KARCHIVEFILE_H
#define KARCHIVEFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

// The archive's own file access: reading a file whole, and replacing it so that a failed or
// interrupted save leaves the previous file whole. Each failure comes with a short reason for
// the error text.
class KArchiveFile {
public:
    // How long a new file of a save must have been left unwritten before a later save may take
    // it for the remains of one that was killed.
    static constexpr int64_t kLeftoverAgeSeconds = 10 * 60;

    enum class Access { Readable, Missing, Unreadable, CloseFailed };

    // What Load found. Only a file that does not exist is Missing; one that exists but cannot
    // be opened for reading is Unreadable; one that was opened but could not be closed again
    // is CloseFailed, whatever reading it gave.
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

    // Writes a new file beside the old one and renames it into place. An existing file keeps
    // its permissions; one that may not be written is left alone. A symbolic link is followed,
    // so the file it names is replaced. New files that earlier saves of the same file left
    // behind, because their process ended before it renamed them, are removed first.
    static bool Replace(const std::string& path, const std::string& contents, std::string& reason);

private:
    // The name a save writes the new file under: the file's name, ".tmp.", the process's
    // identifier, "." and the number of the save within the process.
    static std::string TemporaryName(const std::string& target);

    // Removes the files beside the target whose names are of TemporaryName's form, whose
    // process no longer runs and that nothing has written for kLeftoverAgeSeconds. The files of
    // processes that run, this one among them, may be saves under way and stay; so may young
    // files of a process that is not seen here (one in another process namespace, or on another
    // host that shares the folder), since a save writes its file only moments before renaming it.
    static void RemoveLeftovers(const std::string& target);

    // Whether a file of that size may be read; false with the reason when it is larger than
    // largest bytes.
    static bool IsWithin(uintmax_t size, std::size_t largest, std::string& reason);
};

#endif
