#ifndef KFILETRANSFERDIRECTORY_H
#define KFILETRANSFERDIRECTORY_H

#include <cstdint>
#include <string>

// A directory of file-transfer work files (KFileTransferWorkDirectory.h), held while it is used.
// On Linux it is held open by a descriptor: it is checked on that descriptor, the work files are
// made, read and removed in it, and it is never looked up again by its path, so that whatever
// another user puts at the path later (a directory, a link) takes none of them. Windows works by
// path.
//
//     KFileTransferDirectory directory;
//     if (directory.Open(path))
//         ...  KNewFile(directory.GetPath() + "/image", directory.GetHandle())
class KFileTransferDirectory {
public:
    KFileTransferDirectory() = default;
    // Lets the directory go (Close).
    ~KFileTransferDirectory();
    KFileTransferDirectory(const KFileTransferDirectory&) = delete;
    KFileTransferDirectory& operator=(const KFileTransferDirectory&) = delete;

    // Makes the directory when it is missing, and holds it when the work files may go there: on
    // Linux a real directory, not a link, of this user's own, that nobody else can write to (one
    // that others may read is narrowed to 0700, on its descriptor); on Windows a directory that is
    // not a link. False, holding nothing, when it is missing and cannot be made, or is not safe
    // to use.
    bool Open(const std::string& path);

    // Makes a directory of the transfer's own below /tmp (KFileTransferMakeOwnWorkDirectory) and
    // holds it, locked (flock) for as long as it is held: the lock is what tells a sweep of any of
    // the user's processes, whatever its process namespace, that the directory is in use
    // (KFileTransferRemoveLeftoverOwnDirectories). Let go, the directory is removed when nothing
    // is in it. False where none can be made, and always on Windows.
    bool MakeOwn();

    // Whether the directory held may still take work files, checked each time it is to be used:
    // on Linux, on its descriptor, a directory of this user's that nobody else may enter, and
    // still the one at its path (one that was removed, or renamed, is used no more: the user's
    // next look at the path would not find it). False when none is held.
    bool IsUsable() const;

    // Removes what transfers killed before their end left of their work files in the directory
    // (KNewFile::RemoveLeftovers).
    void RemoveLeftoverWorkFiles() const;

    // Lets the directory go: a directory of the transfer's own is removed first, when nothing is
    // in it and its path still names it, and its lock then goes with the descriptor.
    void Close();

    bool IsHeld() const { return held_; }
    const std::string& GetPath() const { return path_; }

    // The descriptor the directory is held by (Linux's); -1 on Windows.
    intptr_t GetHandle() const { return handle_; }

private:
    std::string path_;
    intptr_t handle_ = -1;
    bool held_ = false;
    bool own_ = false;
};

#endif
