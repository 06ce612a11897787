#ifndef KHELDDIRECTORY_H
#define KHELDDIRECTORY_H

#include <string>

// Work in a directory held open by a descriptor: entries are made, examined, renamed and removed
// relative to it, so that a parent renamed, or swapped for a link, while the work goes on moves
// neither a write nor a removal into another directory. Linux's; for the platform files only.
class KHeldDirectory {
public:
    // The directory's descriptor ("" is the working directory), or -1 with errno set. The
    // directory itself is reached as the path says, links included: the path is the caller's.
    static int Open(const std::string& directory);

    // The path's directory as written ("" for a name alone) and its last component.
    static void Split(const std::string& path, std::string& directory, std::string& name);

    // Whether a file of this process may take the place of the entry of that name: true where
    // nothing stands, false for a directory and where the directory does not let this process
    // remove the entry (it may not write to the directory, or the directory is sticky and
    // neither it nor the entry is the process's). A link is the entry; what it names plays no
    // part.
    static bool MayReplace(int directory, const std::string& name);

    // Puts the directory's entries on the disk, so that a rename in it survives a crash. A file
    // system that keeps no directories to sync counts as done; false with the reason otherwise.
    static bool Sync(int directory, std::string& reason);
};

#endif
