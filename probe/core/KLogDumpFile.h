#ifndef KLOGDUMPFILE_H
#define KLOGDUMPFILE_H

#include <string>

// Writes the event-log dump to a path that a peer chose (the PC's dumpLog names the directory).
// Writing there is the point, so the directory is taken as given; what is never done is to
// write anywhere else or through what already stands at the path. A path that holds a NUL byte
// is refused before any file call (the system would end the name there: "passwd\0Sondrix.log"
// is passwd). The dump is written beside the path under a name of its own and renamed into
// place (KLogger::WriteBinary), and an existing entry of that name is replaced only when it is
// a regular file: never a symbolic link, a directory or a device.
class KLogDumpFile {
public:
    // The archive dump of the event log (KLogger::WriteBinary) at the path; false with a short
    // reason when nothing was written or the entry at the path is no regular file. The
    // logger's failure stays in the calling thread's error tree.
    static bool Write(const std::string& path, const std::string& application, const std::string& build,
                      std::string& reason);
};

#endif
