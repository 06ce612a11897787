#ifndef KFILESYSTEM_H
#define KFILESYSTEM_H

#include <cstdint>
#include <string>

class KPathStyle;

// The operating system's file calls that KFileHandler needs, one implementation per platform
// (KFileSystemPosix.cpp here). Nothing in it goes through a shell: a path is only ever a path.
// Relative paths count from the process's working directory, which nothing here changes
// except ChangeDirectory.
class KFileSystem {
public:
    struct Status {
        bool isDirectory = false;
        int64_t size = 0;
        int64_t modificationTime = 0;  // seconds since the epoch
        uint64_t device = 0;
        uint64_t inode = 0;
    };

    // The path rules of this platform.
    static const KPathStyle& PathStyle();

    // Empty when the working directory cannot be read (it was removed, for example).
    static std::string GetWorkingDirectory();
    static bool ChangeDirectory(const std::string& path);

    // The file of the running program's image; empty when it cannot be found.
    static std::string GetExecutablePath();

    // The entry's status, following symbolic links.
    static bool GetStatus(const std::string& path, Status& status);

    // Whether a directory itself stands at the path: a link to one is no directory here.
    static bool IsDirectoryEntry(const std::string& path);

    // The path with every link, "." and ".." resolved; empty when it does not exist.
    static std::string GetRealPath(const std::string& path);

    // Whether the process may search the directory, read or write the entry, or, with neither
    // asked, whether it exists.
    static bool CanEnter(const std::string& path);
    static bool CheckAccess(const std::string& path, bool read, bool write);

    // A new directory that its owner and others can enter (0755 before the umask).
    static bool MakeDirectory(const std::string& path);

    static bool Rename(const std::string& oldPath, const std::string& newPath);

    // Removes a file or an empty directory.
    static bool Remove(const std::string& path);

    // Removes a directory and everything below it; links are removed, never followed.
    static bool RemoveTree(const std::string& path);

    // Whether a file may take the place of the entry at the path: true where nothing stands
    // there, false for a directory and where the entry's directory does not let this process
    // remove it (it may not write to the directory, or the directory is sticky and neither it nor
    // the entry is the process's; on Windows, where the entry cannot be opened for removal, as a
    // file another program holds without leave to remove it). A link at the path is the entry;
    // what it names plays no part.
    static bool MayReplace(const std::string& path);

    // Puts a copy of the source's bytes, flushed to the disk, in the destination's place in one
    // step (KFileReplacement): a copy that fails, a full disk among the causes, leaves the
    // destination as it was. The directory entry at the destination is replaced: a link there
    // is replaced itself, and nothing is written through it. The copy is readable and runnable by
    // everybody and writable by its owner, as the file helpers' copies are (on Windows, where any
    // readable file runs, it is read-only as the source is). Fails, touching nothing, when both
    // name the same file.
    static bool CopyFile(const std::string& source, const std::string& destination);

    // Moves a file in one step, replacing the entry at the destination (a link there is
    // replaced itself). On Linux the move takes the file it opened at the source and nothing
    // renamed over that name meanwhile, and hands the destination only a file of the user's own
    // that has no name but the source's and that no other user may write to: on one file system
    // that file itself, put on the disk, exchanged with the destination in one step with the mode
    // it has, and made readable and runnable by everybody and writable by its owner only once the
    // destination's is its one name. Any other file (one with another name, another user's, one
    // that others may write to, one whose source name was taken meanwhile) is copied from its
    // descriptor into a new file, runnable where the file is the user's own with that one name and
    // its user's alone otherwise, and keeps its mode and names; across file systems every move is
    // such a copy. The source's name goes only once the destination's directory is on the disk and
    // its entry is still the file put there, and only where it still names that file, so that the
    // file lies whole at a name of the user's at every moment, after a crash too. A move that fails
    // leaves its source as it was (its name, its mode, its links) and the destination as it was:
    // the old destination, kept under a new name until then, is put back. The move places only
    // its own file: an entry that another user renamed over the new name before the exchange,
    // which the exchange then put at the destination, is exchanged back at once. Where the file
    // system exchanges no names, a copy renamed over the old destination stays in place.
    static bool MoveFile(const std::string& source, const std::string& destination);

    // Writes every buffered change of every file system to the disk.
    static void SyncAll();

    // The system's text for the number of a failed file call (errno here, GetLastError's
    // number on Windows).
    static std::string ErrorText(int error);

    // Free and total bytes of the file system that holds the path.
    static bool GetSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes);

    // A search through the entries of one directory, in the order the system gives them.
    class Search {
    public:
        Search() = default;
        ~Search() { Close(); }
        Search(const Search&) = delete;
        Search& operator=(const Search&) = delete;

        bool Open(const std::string& directory);
        // Linux's: a search of the directory held open by the descriptor, which stays the
        // caller's; the search, and the removals through it, stay in that directory.
        bool OpenAt(intptr_t directory);
        bool IsOpen() const { return handle_ != nullptr; }

        // The next entry other than "." and "..", with its status (links followed); entries
        // whose status cannot be read are skipped. False at the end.
        bool Next(std::string& name, Status& status);

        // The next entry's name other than "." and "..", read alone: nothing is looked at, so
        // that what others put in a directory (a link whose target is dear to reach) costs only
        // the reading of its name. False at the end.
        bool NextName(std::string& name);

        // The status of the entry of that name in the directory searched, the entry itself: a
        // link is looked at, never followed (Windows reads the path's status, as Next does).
        bool StatusOf(const std::string& name, Status& status) const;

        // Removes the entry of that name (not a directory) from the directory searched.
        bool Remove(const std::string& name);

        // 0, or the system's non-zero result when closing fails; 0 when none is open.
        int Close();

    private:
        void* handle_ = nullptr;
    };
};

#endif
