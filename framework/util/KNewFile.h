#ifndef KNEWFILE_H
#define KNEWFILE_H

#include "util/KFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A file made anew beside a path, under a name of its own: the path's name, ".tmp.", the
// process's identifier, "." and a random number, which nobody can guess to take first. It is
// created exclusively: never a file that was there already, never through a link, so that nothing
// can be swapped in under the name, and no two new files of the same path, in one process or in
// several, are ever one. It is removed when the object ends unless its owner released it (a
// replacement renamed it into the path's place).
//
// On Linux it is born readable and writable by its owner only, so that another user who watches
// the directory holds no descriptor of it when it is given a wider mode later (a replacement
// gives it its mode once it is written). The path's directory is held open from Create to the
// object's end, and the file is made, and removed, in that directory: a parent renamed or swapped
// for a link meanwhile sends neither elsewhere.
//
//     KNewFile file(directory + "/image");
//     if (!file.Create(reason) || !file.Write(data, size, reason) || !file.Close(false, reason))
//         ...  nothing is left behind; reason says why
//     ... use file.GetPath(); the file goes with the object
//
// A process killed while it held a new file leaves it behind: the next Create beside the same
// path removes those of processes that no longer run, once nothing has written them for
// kLeftoverAgeSeconds. So does RemoveLeftovers, for the new files of several names at once.
class KNewFile {
public:
    // How long a new file must have been left unwritten before a later one may take it for the
    // remains of one whose process was killed.
    static constexpr int64_t kLeftoverAgeSeconds = 10 * 60;

    // How many names of the user's form a sweep for leftovers looks at, at most (NamesToSweep):
    // what others put in a directory they may write to (/tmp) costs a sweep the reading of its
    // names and never more than this many looks, whatever their number, form or links.
    static constexpr std::size_t kSweepNames = 1000;

    explicit KNewFile(const std::string& path);
    // A new file made in the directory held open by the descriptor (Linux's: a duplicate of it is
    // held, and the directory is never looked up by name; Windows works by path), the path being
    // its name there as the caller knows it.
    KNewFile(const std::string& path, intptr_t directory);
    // Closes and removes the file unless it was released.
    ~KNewFile();
    KNewFile(const KNewFile&) = delete;
    KNewFile& operator=(const KNewFile&) = delete;

    // Makes the file, open for writing, after removing what killed processes left beside the
    // path. A path that holds a NUL byte is refused before any file call.
    bool Create(std::string& reason);

    // Makes the new file a further name of the open regular file instead of a file of its own
    // (no file is then open here), after removing what killed processes left as Create does:
    // Linux's, where the file system holds both names and the system lets a descriptor be given
    // a name. False with the reason otherwise, and always on Windows.
    bool CreateLink(intptr_t file, std::string& reason);

    // Holds the path's directory open for the file (Linux's; Windows works by path), when Create
    // has yet to: what is looked at in the directory before the file is made is then looked at
    // where it will be made. False with the reason when the directory cannot be opened, or the
    // path holds a NUL byte.
    bool OpenDirectory(std::string& reason);

    bool Write(const char* data, std::size_t size, std::string& reason);

    // Writes the whole of the open file (a descriptor, a handle on Windows), from its start,
    // whatever stands at any of its names.
    bool WriteContentsOf(intptr_t file, std::string& reason);

    // Closes the file, first putting it on the disk when asked to; the file stays until the
    // object ends. False, with the reason, when the last bytes could not be written.
    bool Close(bool toDisk, std::string& reason);

    // The file is no longer this object's to remove (it was renamed away).
    void Release();

    // The file that a replacement of this file's own name put in its place is the one to go
    // with the object from now on (on Linux only the file made, or adopted, is ever removed).
    void AdoptReplacement();

    // Closes and removes the file now.
    void Discard();

    // Discard, telling whether the file went: false, with the reason, when it could not be
    // removed.
    bool Remove(std::string& reason);

    // The whole of the file made, or adopted, read in the directory it was made in, whatever has
    // been renamed to its path meanwhile (Linux's; Windows reads the path). False, with the
    // reason, when that file is gone or cannot be read.
    bool ReadAll(std::string& contents, std::string& reason) const;

    // The file's name (empty before Create and after Discard or Release).
    const std::string& GetPath() const { return path_; }

    // The open file's descriptor (a Windows handle there), -1 while none is open. The file is
    // open for reading too, so that what was written is read back through the very descriptor it
    // was written through.
    intptr_t GetHandle() const { return file_; }

    // The new file's name in its directory (empty when there is none), and the name of the path
    // it is made beside.
    const std::string& GetName() const { return name_; }
    const std::string& GetTargetName() const { return targetName_; }

    // The descriptor of the directory the file is made in, held from Create to the object's end
    // (Linux's; -1 on Windows, where the path is used).
    intptr_t GetDirectoryHandle() const { return directory_; }

    // Removes from the directory, among the names NamesToSweep chooses, what killed processes
    // left of the new files of the names: a name's new file, or a new file made beside
    // one in turn, at any depth ("image.tmp.7.1", "dirresult.txt.tmp.7.0.tmp.7.2", the new file
    // of a replacement of that one), once none of the processes its name holds runs and nothing
    // has written it for kLeftoverAgeSeconds. The files of processes that run, this one among
    // them, may be in use and stay; so may young files of a process that is not seen here (one in
    // another process namespace, or on another host that shares the folder), since a new file is
    // written only moments before it is used.
    static void RemoveLeftovers(const std::string& directory, const std::vector<std::string>& names);

    // RemoveLeftovers in the directory held open by the descriptor, which stays the caller's
    // (Linux's): the removals stay in that directory, whatever is renamed meanwhile.
    static void RemoveLeftoversAt(intptr_t directory, const std::vector<std::string>& names);

    // The names of the search's directory that a sweep for leftovers looks at: of every name read
    // (nothing else of an entry is looked at), those the form takes, all of them where they are
    // no more than kSweepNames, and otherwise kSweepNames of them chosen at random, each name as
    // likely as any other, anew at each sweep. Names that others put among the user's, however
    // many and in whatever order the system lists them, cost a sweep no look past the bound and
    // keep none of the user's from being looked at in the end: a name among M of the form is
    // looked at by each sweep with a chance of kSweepNames in M.
    static std::vector<std::string> NamesToSweep(KFileSystem::Search& search,
                                                 const std::function<bool(const std::string&)>& ofForm);

private:
    // A name for a new file beside the target, not yet tried.
    static std::string NextName(const std::string& targetName);

    // RemoveLeftovers in the directory the search has open.
    static void RemoveLeftoversIn(KFileSystem::Search& search, const std::vector<std::string>& names);

    // The platform's part (KNewFilePosix.cpp, KNewFileWindows.cpp).
    // Holds the directory of the new file: a duplicate of the descriptor given, or directoryPart_
    // opened; false with the reason.
    bool HoldDirectory(std::string& reason);
    void CloseDirectory();
    // Opens the search of the directory of the new file.
    bool OpenSearch(KFileSystem::Search& search) const;
    // Create, or CreateLink for a file other than -1.
    bool Make(intptr_t linkOf, std::string& reason);
    // Makes the file name_ exclusively: 1 made, 0 something stands at the name, -1 failed
    // with the reason.
    int OpenExclusive(std::string& reason);
    // Gives the open file the name name_, where nothing stands there: 1, 0 or -1 as
    // OpenExclusive.
    int LinkExclusive(intptr_t file, std::string& reason);
    // Closes the open file, first putting it on the disk when asked to; false with the reason.
    bool CloseOpen(bool toDisk, std::string& reason);
    // Removes the file name_; what stands at the name meanwhile, when it is no longer the file
    // made, stays. False, with the reason, when the file made could not be removed.
    bool RemoveFile(std::string& reason);

    std::string target_;
    // The target's directory as written, its separator included (empty for the working
    // directory), and its last component.
    std::string directoryPart_;
    std::string targetName_;
    std::string name_;
    std::string path_;
    intptr_t file_ = -1;
    bool directoryHeld_ = false;
    // The descriptor of the directory to make the file in, as the caller gave it (-1: the path's).
    intptr_t givenDirectory_ = -1;
    intptr_t directory_ = -1;
    // The made file's identity, so that only it is ever removed (Linux's).
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
};

#endif
