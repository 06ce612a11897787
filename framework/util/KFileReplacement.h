#ifndef KFILEREPLACEMENT_H
#define KFILEREPLACEMENT_H

#include "util/KNewFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The new content of a file, written beside it under a name of its own and renamed over it in
// one step: a reader sees the old file or the new one, never a part of either, and a
// replacement that fails at any point before its rename, or is never committed, leaves the old
// file as it was and removes its own. The rename replaces the directory entry at the path: a symbolic link there is
// replaced itself, whatever it names, and nothing is ever written through it.
//
// On Linux the new file is its owner's alone while it is written (KNewFile) and gets its final
// mode, on its descriptor, just before it takes the path's place: what another user may ever
// open of it is what the finished file lets them. The path's directory is held open from Begin
// to the end, so that a parent renamed or swapped for a link meanwhile sends neither the rename
// nor the removal of a failed replacement elsewhere, and Commit reports success only once the
// file and the directory's new entry are on the disk (IsInPlace tells the one failure that
// comes after the rename).
//
//     KFileReplacement replacement(path);
//     if (!replacement.Begin(reason) || !replacement.Write(data, size, reason) || !replacement.Commit(reason))
//         ...  the file at path is as it was; reason says why
//
// This is the one way the framework replaces a file: the archive's saves, the event log's dumps,
// the error-code export, the user message table, the file handler's copies, moves and
// conversions, and so a received file, go through it.
class KFileReplacement {
public:
    // How long a new file of a replacement must have been left unwritten before a later one may
    // take it for the remains of one whose process was killed.
    static constexpr int64_t kLeftoverAgeSeconds = KNewFile::kLeftoverAgeSeconds;

    explicit KFileReplacement(const std::string& path);
    // The file of that path in the directory held open by the descriptor, which is never looked
    // up by name (Linux's; Windows works by path).
    KFileReplacement(const std::string& path, intptr_t directory);
    // Removes the new file unless it was committed.
    ~KFileReplacement();
    KFileReplacement(const KFileReplacement&) = delete;
    KFileReplacement& operator=(const KFileReplacement&) = delete;

    // What stands at the path and is left alone: Begin then fails with nothing made, and
    // IsRefused says so.
    enum class Keeps {
        // Nothing: any entry but a directory is replaced.
        kNothing,
        // A file that this process may not write (a file its user made read-only).
        kUnwritableFile,
        // A directory, and an entry that this process may not remove from its directory
        // (KFileSystem::MayReplace): another user's in a sticky directory, any in a directory the
        // process may not write to.
        kWhatMayNotBeRemoved,
    };

    // The permissions of the new file. Without them it takes those of the regular file that
    // stands at the path, and its group and owner, when that file is this user's own and has no
    // other name: a second name may be a hard link that another user planted, whose mode and
    // group are another file's. Such a file may still be one that another user renamed to the
    // path from a folder they may write to: nothing in it tells, and its mode is handed on. Root
    // keeps another user's file's owner too, but only where no user but that one may write to
    // the directory: in a directory that others may write to, such as /tmp, the file may be one
    // they put there. Otherwise the new file takes those of
    // any new file: read and write for all less the process's umask (on Linux without /proc,
    // where the umask cannot be read without changing it, the owner's alone). What Windows has
    // of them is the read-only flag: set where the owner may not write.
    void SetPermissions(uint32_t permissions);

    void SetKeeps(Keeps keeps) { keeps_ = keeps; }

    // Creates the new file beside the path, after removing the new files that earlier
    // replacements of the same path left behind when their process ended before it renamed
    // them. A path that holds a NUL byte is refused before any file call.
    bool Begin(std::string& reason);

    // Whether the last Begin failed for what stands at the path (SetKeeps).
    bool IsRefused() const { return refused_; }

    bool Write(const char* data, std::size_t size, std::string& reason);

    // Writes the whole of the source file.
    bool WriteFileContents(const std::string& source, std::string& reason);

    // Writes the whole of the open file (a descriptor, a handle on Windows), from its start,
    // whatever stands at any of its names.
    bool WriteContentsOf(intptr_t file, std::string& reason);

    // Puts the new file in place once it is on the disk; false, with the old file as it was,
    // when that cannot be done. False too, with the new file in place (IsInPlace), when the
    // directory's new entry could not be put on the disk after the rename: the file stands at
    // the path, but a crash may yet take it back.
    bool Commit(std::string& reason);

    // Whether the last Commit failed only once the new file stood in place (Linux's).
    bool IsInPlace() const { return inPlace_; }

    // Begin, Write and Commit in one.
    static bool Replace(const std::string& path, const std::string& contents, std::string& reason,
                        Keeps keeps = Keeps::kNothing);

private:
    std::string path_;
    // The new file, named beside the path (KNewFile).
    KNewFile newFile_;
    Keeps keeps_ = Keeps::kNothing;
    bool refused_ = false;
    bool inPlace_ = false;
    bool hasPermissions_ = false;
    uint32_t permissions_ = 0;
    // What the file at the path hands on, as Begin found it (Linux's).
    bool handsOn_ = false;
    uint32_t oldPermissions_ = 0;
    uint32_t oldOwner_ = 0;
    uint32_t oldGroup_ = 0;
};

#endif
