#ifndef KNEWFILE_H
#define KNEWFILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file made anew beside a path, under a name of its own: the path's name, ".tmp.", the
// process's identifier, "." and the number of the new file within the process. It is created
// exclusively: never a file that was there already, never through a link, so that nothing can be
// swapped in under the name, and no two new files of the same path, in one process or in several,
// are ever one. It is removed when the object ends unless its owner released it (a replacement
// renamed it into the path's place).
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

    explicit KNewFile(const std::string& path);
    // Closes and removes the file unless it was released.
    ~KNewFile();
    KNewFile(const KNewFile&) = delete;
    KNewFile& operator=(const KNewFile&) = delete;

    // Makes the file, open for writing, after removing what killed processes left beside the
    // path. A path that holds a NUL byte is refused before any file call.
    bool Create(std::string& reason);

    bool Write(const char* data, std::size_t size, std::string& reason);

    // Closes the file, first putting it on the disk when asked to; the file stays until the
    // object ends. False, with the reason, when the last bytes could not be written.
    bool Close(bool toDisk, std::string& reason);

    // The file is no longer this object's to remove (it was renamed away).
    void Release();

    // Closes and removes the file now.
    void Discard();

    // The file's name (empty before Create and after Discard or Release).
    const std::string& GetPath() const { return path_; }

    // The open file's descriptor (a Windows handle there), -1 while none is open.
    intptr_t GetHandle() const { return file_; }

    // Removes from the directory what killed processes left of the new files of the names: a
    // name's new file, or a new file made beside one in turn, at any depth ("image.tmp.7.1",
    // "dirresult.txt.tmp.7.0.tmp.7.2", the new file of a replacement of that one), once none of
    // the processes its name holds runs and nothing has written it for kLeftoverAgeSeconds. The
    // files of processes that run, this one among them, may be in use and stay; so may young
    // files of a process that is not seen here (one in another process namespace, or on another
    // host that shares the folder), since a new file is written only moments before it is used.
    static void RemoveLeftovers(const std::string& directory, const std::vector<std::string>& names);

private:
    // The name of the process's next new file beside the target.
    static std::string NextName(const std::string& target);

    // RemoveLeftovers for the target's name, beside it.
    static void RemoveLeftoversBeside(const std::string& target);

    // RemoveLeftovers in the directory of the entries' paths (the directory as written, its
    // separator included; empty for the working directory).
    static void RemoveLeftoversAt(const std::string& directoryPart, const std::vector<std::string>& names);

    // The platform's part (KNewFilePosix.cpp, KNewFileWindows.cpp).
    // Makes the file at path_ exclusively: 1 made, 0 something stands at the name, -1 failed
    // with the reason.
    int OpenExclusive(std::string& reason);
    // Closes the open file, first putting it on the disk when asked to; false with the reason.
    bool CloseOpen(bool toDisk, std::string& reason);
    // Removes the file at path_, whatever comes of it.
    void RemoveFile() const;

    std::string target_;
    std::string path_;
    intptr_t file_ = -1;
};

#endif
