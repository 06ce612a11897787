#ifndef KFILEHANDLER_H
#define KFILEHANDLER_H

#include "util/KFileSystem.h"

#include <cstdint>
#include <string>

class KPathList;

// Paths, the working directory, directory searches and file operations. A caller makes one on
// the stack, uses it and lets it go; only an open directory search outlives a call.
//
// Relative paths count from the process's working directory. Only ChangeDirectory and
// ChangeToExecutableDirectory change it; everything else leaves it alone, and examining a
// directory never enters it. No operation runs a shell: a path with blanks, quotes or ';' is
// just a path.
//
// CheckPermissions, Rename and DeleteFile report a failure as the root of the calling thread's
// error tree and return its code; every other operation answers by its result alone.
class KFileHandler {
public:
    // What a directory search accepts.
    enum SearchKind { kFiles = 0, kDirectories = 1, kFilesAndDirectories = 2 };

    KFileHandler() = default;
    ~KFileHandler() { EndListDirectory(); }
    KFileHandler(const KFileHandler&) = delete;
    KFileHandler& operator=(const KFileHandler&) = delete;

    // Working directory and the executable's directory.
    std::string GetWorkingDirectory();
    std::string GetWorkingDirectoryName() const { return "."; }
    bool ChangeDirectory(const std::string& path);
    bool DirectoryExists(const std::string& path);
    bool MakeDirectory(const std::string& path);
    std::string GetExecutableDirectory() const;
    bool ChangeToExecutableDirectory();

    // Path text.
    bool IsAbsolutePath(const std::string& path) const;
    bool ContainsSeparator(const std::string& path) const;
    bool NormalizePath(std::string& path) const;
    bool MakeAbsolute(std::string& path);
    std::string GetAbsolutePath(const std::string& path);
    std::string CombinePath(const std::string& base, const std::string& relative) const;
    bool GetParentPath(const std::string& path, std::string& parent) const;
    bool GetDirectoryPart(const std::string& path, std::string& directory) const;
    static void ToForwardSlashes(std::string& path);
    bool IsValidName(const std::string& name, bool singleName) const;
    bool MatchName(const std::string& name, const std::string& pattern) const;

    // A search of the working directory for names that match the pattern. The found entry's
    // name stays readable until the next call.
    bool ListDirectory(const std::string& pattern, int kind);
    bool ListDirectoryNext();
    int EndListDirectory();
    const std::string& GetFoundName() const { return foundName_; }

    // Appends the matches in the directory, as its real path + "/" + name, to the list; the
    // count appended. Recursive searches also descend into every subdirectory, each once.
    int FindEntries(const std::string& directory, KPathList& list, int kind, const std::string& pattern);
    int FindFiles(const std::string& directory, KPathList& list, const std::string& pattern);
    int FindDirectories(const std::string& directory, KPathList& list, const std::string& pattern);
    int FindEntriesRecursive(const std::string& directory, KPathList& list, int kind, const std::string& pattern);
    int FindFilesRecursive(const std::string& directory, KPathList& list, const std::string& pattern);

    // A last component with '*' is a pattern: then whether any plain file matches.
    bool FileExists(const std::string& path);
    int64_t GetFileSize(const std::string& path);
    // Seconds since the epoch; -1 when there is no such file, 0 when its status is unreadable.
    int GetModificationTime(const std::string& path);
    bool GetFreeSpace(const std::string& path, uint64_t& bytes);
    bool GetTotalSpace(const std::string& path, uint64_t& bytes);

    // 0 when the process may read the path (mode bit 4) and write it (bit 2); with neither bit,
    // 0 when it exists. Other bits are ignored. Otherwise 1900.
    int CheckPermissions(const std::string& path, int mode);

    // 0, or 1901 when the entry cannot be renamed.
    int Rename(const std::string& oldName, const std::string& newName);

    // 0, or 1902 when the file (or empty directory) cannot be removed.
    int DeleteFile(const std::string& path);

    bool RenameFile(const std::string& oldName, const std::string& newName);
    bool RemoveFile(const std::string& path);
    bool DeleteDirectory(const std::string& path);
    bool Delete(const std::string& path);

    // The source file to the destination (a directory that stands there takes the source's
    // name), replacing it in one step, readable and runnable by everybody and writable by its
    // owner: one that fails (a full disk among the causes) leaves a move's source as it was, and
    // the old destination too, unless only the destination's directory could not be put on the
    // disk after a copy took its place (KFileSystem::CopyFile, MoveFile). A move takes the file it
    // opened at the source, and hands on only a file of the user's own with no other name that no
    // other user may write to: anything else is copied, the user's alone where it is not the
    // user's own with that one name. A link at the destination's name, to a directory or not, is
    // replaced itself, never written through. With onlyIfNewer, false without copying unless the
    // destination is older. The result is that of the copy or move itself.
    bool Copy(const std::string& source, const std::string& destination, bool onlyIfNewer);
    bool Move(const std::string& source, const std::string& destination, bool onlyIfNewer);

    // Rewrites a text file with LF or CR LF line ends. A lone CR counts as a line end too. The
    // file is replaced only by a copy that was written whole, under a name of its own beside it,
    // and keeps its permissions; nothing else in its directory is touched.
    bool ConvertToLfLineEnds(const std::string& path);
    bool ConvertToCrLfLineEnds(const std::string& path);

    // The first free name dir/base<number>.ext above the highest numbered file of the
    // directory, the number zero-padded to the digits (0 meaning 2) and at least the lowest.
    bool MakeNumberedName(std::string& path, int digits, int lowest);

    // The next name dir/prefix<number>base.ext after the files of that form in the directory of
    // dirAndPrefix, whose last component is the prefix. Nothing is checked for existence.
    bool NextNumberedName(const std::string& dirAndPrefix, const std::string& name, std::string& output,
                          int digits, int* number, int lowest);

private:
    // A relative path below the working directory, an absolute one as it is.
    std::string Entered(const std::string& path);
    std::string DirectoryPart(const std::string& path) const;
    bool FindFile(const std::string& path, std::string& found);
    bool GetSpace(const std::string& path, bool freeSpace, uint64_t& bytes);
    bool CopyOrMove(const std::string& source, const std::string& destination, bool onlyIfNewer, bool move);
    bool ConvertLineEnds(const std::string& path, bool toCrLf);

    KFileSystem::Search search_;
    std::string pattern_;
    int kind_ = kFiles;
    std::string foundName_;
};

#endif
