#include "util/KFileReplacement.h"

#include "util/KFileSystem.h"
#include "util/KPathText.h"

#include <windows.h>

namespace {

HANDLE AsHandle(intptr_t file)
{
    return reinterpret_cast<HANDLE>(file);
}

}

bool KFileReplacement::Begin(std::string& reason)
{
    Discard();
    if (!KPathText::IsWhole(path_, reason))
        return false;
    RemoveLeftovers(path_);

    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary_ = TemporaryName(path_);
        handle = CreateFileA(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        reason = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
        temporary_.clear();
        return false;
    }
    file_ = reinterpret_cast<intptr_t>(handle);
    return true;
}

bool KFileReplacement::Write(const char* data, std::size_t size, std::string& reason)
{
    if (file_ == -1) {
        reason = "no new file is open";
        return false;
    }
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(AsHandle(file_), data, chunk, &written, nullptr) || written == 0) {
            reason = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool KFileReplacement::Commit(std::string& reason)
{
    if (file_ == -1) {
        reason = "no new file is open";
        return false;
    }
    const HANDLE handle = AsHandle(file_);
    file_ = -1;
    bool done = FlushFileBuffers(handle) != 0;
    if (!done)
        reason = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
    if (!CloseHandle(handle) && done) {
        reason = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
        done = false;
    }
    if (done) {
        // A read-only file is replaced as Linux replaces one, by its directory's leave: the flag
        // is taken off for the move, and comes back on the old file when the move fails.
        const DWORD attributes = GetFileAttributesA(path_.c_str());
        const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (readOnly)
            SetFileAttributesA(path_.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        // The new file takes the old one's place in one step: a reader sees the one or the other.
        if (!MoveFileExA(temporary_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            reason = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
            done = false;
            if (readOnly)
                SetFileAttributesA(path_.c_str(), attributes);
        } else if (hasPermissions_ ? (permissions_ & 0200) == 0 : readOnly) {
            // The read-only flag is what Windows has of the permissions.
            SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY);
        }
    }
    if (!done)
        DeleteFileA(temporary_.c_str());
    temporary_.clear();
    return done;
}

void KFileReplacement::Discard()
{
    if (file_ != -1)
        CloseHandle(AsHandle(file_));
    file_ = -1;
    if (!temporary_.empty())
        DeleteFileA(temporary_.c_str());
    temporary_.clear();
}
