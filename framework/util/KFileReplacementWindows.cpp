#include "util/KFileReplacement.h"

#include "util/KFileSystem.h"

#include <windows.h>

bool KFileReplacement::Begin(std::string& reason)
{
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    const bool file = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    refused_ = (keeps_ == Keeps::kUnwritableFile && file
                && ((attributes & FILE_ATTRIBUTE_READONLY) != 0 || !KFileSystem::CheckAccess(path_, false, true)))
               || (keeps_ == Keeps::kWhatMayNotBeRemoved && !KFileSystem::MayReplace(path_));
    if (refused_) {
        reason = KFileSystem::ErrorText(ERROR_ACCESS_DENIED);
        return false;
    }
    return newFile_.Create(reason);
}

bool KFileReplacement::Commit(std::string& reason)
{
    if (!newFile_.Close(true, reason)) {
        newFile_.Discard();
        return false;
    }
    // A read-only file is replaced as Linux replaces one, by its directory's leave: the flag is
    // taken off for the move, and comes back on the old file when the move fails. A link's flags
    // are left alone: setting them could reach the file it names.
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0
                          && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    if (readOnly)
        SetFileAttributesA(path_.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // The new file takes the old one's place in one step: a reader sees the one or the other.
    if (!MoveFileExA(newFile_.GetPath().c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
        if (readOnly)
            SetFileAttributesA(path_.c_str(), attributes);
        newFile_.Discard();
        return false;
    }
    newFile_.Release();
    // The read-only flag is what Windows has of the permissions.
    if (hasPermissions_ ? (permissions_ & 0200) == 0 : readOnly)
        SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY);
    return true;
}
