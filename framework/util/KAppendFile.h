#ifndef KAPPENDFILE_H
#define KAPPENDFILE_H

#include <string>

// A file that text is added to at its end, at its own name: never through a symbolic link
// there, which is refused with nothing written (the file it names stays as it was), nor into
// anything but a regular file of this user's with that one name (a hard link there, or another
// user's file, is refused too). Opening never waits (a FIFO there is refused at once). Linux's
// only (KAppendFilePosix.cpp): only the probe process appends to files.
//
//     std::string reason;
//     if (!KAppendFile::Append("probe.log", line, reason))
//         ...  nothing was written; reason says why
class KAppendFile {
public:
    // Adds the text at the file's end, making the file (readable and writable by all, less the
    // umask) where none is; with no text it only makes it. False, with the reason, when no
    // file that may be added to can be opened at the name, a name that holds a NUL byte among
    // the causes, or when the text could not be written whole.
    static bool Append(const std::string& path, const std::string& text, std::string& reason);
};

#endif
