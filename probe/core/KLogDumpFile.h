#ifndef KLOGDUMPFILE_H
#define KLOGDUMPFILE_H

#include <string>

// Writes the event-log dump to a path that a peer chose (the PC's dumpLog names the directory).
// Writing there is the point, so the directory is taken as given; what is never done is to
// write through what already stands at the path: the dump is made in a private directory
// beside it and renamed into place, and an existing entry of that name is replaced only when it
// is a regular file (never followed as a symbolic link, never a directory or device).
class KLogDumpFile {
public:
    // The archive dump of the event log (KLogger::WriteBinary) at the path; false with a short
    // reason when nothing was written or the entry at the path is no regular file. The
    // logger's failure stays in the calling thread's error tree.
    static bool Write(const std::string& path, const std::string& application, const std::string& build,
                      std::string& reason);
};

#endif
