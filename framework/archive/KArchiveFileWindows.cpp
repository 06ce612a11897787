#include "archive/KArchiveFile.h"

#include "util/KFileSystem.h"
#include "util/KWindowsHandle.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace {

// The system's text of the calling thread's last error, without its line end.
std::string SystemReason(DWORD error)
{
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

std::string LastReason()
{
    return SystemReason(GetLastError());
}

// Opens for reading; a directory opens too, so that reading can refuse it by name.
HANDLE OpenForReading(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The content of an open file of the given size, up to largest bytes and one more, which
// tells a file that holds more. The buffer holds a byte more than the size, so that a file
// read whole ends with a short read instead of one more call that reads nothing; a file that
// grew meanwhile is read on to its end or that limit.
bool ReadWhole(HANDLE file, std::size_t size, std::size_t largest, std::string& contents, std::string& reason)
{
    std::string data(std::min(size, largest) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == data.size()) {
            if (used > largest)
                break;
            data.resize(std::min(data.size() * 2, largest + 1));
        }
        const std::size_t left = data.size() - used;
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(file, &data[used], chunk, &got, nullptr)) {
            reason = LastReason();
            return false;
        }
        used += got;
        if (got < chunk)
            break;
    }
    data.resize(used);
    contents.swap(data);
    return true;
}

bool WriteAll(HANDLE file, const std::string& contents)
{
    std::size_t done = 0;
    while (done < contents.size()) {
        const std::size_t left = contents.size() - done;
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, contents.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

}

KArchiveFile::Contents KArchiveFile::Load(const std::string& path, std::size_t largest)
{
    Contents contents;
    KWindowsHandle file(OpenForReading(path));
    if (!file.IsOpen()) {
        const DWORD error = GetLastError();
        contents.reason = SystemReason(error);
        contents.access =
            error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Access::Missing : Access::Unreadable;
        return contents;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file.Get(), &information))
        contents.reason = LastReason();
    else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(file.Get()) != FILE_TYPE_DISK)
        contents.reason = "not a regular file";
    else {
        const uint64_t size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
        if (IsWithin(size, largest, contents.reason)
            && ReadWhole(file.Get(), static_cast<std::size_t>(size), largest, contents.text, contents.reason))
            contents.read = IsWithin(contents.text.size(), largest, contents.reason);
    }
    if (!file.Close()) {
        contents.reason = LastReason();
        contents.access = Access::CloseFailed;
        return contents;
    }
    contents.access = Access::Readable;
    return contents;
}

bool KArchiveFile::Replace(const std::string& path, const std::string& contents, std::string& reason)
{
    // Links are followed: the file they name is replaced, the link stays.
    const std::string resolved = KFileSystem::GetRealPath(path);
    const std::string target = resolved.empty() ? path : resolved;

    const DWORD attributes = GetFileAttributesA(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        reason = SystemReason(ERROR_ACCESS_DENIED);
        return false;
    }
    if (exists && !KFileSystem::CheckAccess(target, false, true)) {
        reason = SystemReason(ERROR_ACCESS_DENIED);
        return false;
    }

    RemoveLeftovers(target);
    std::string temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary = TemporaryName(target);
        handle = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        reason = LastReason();
        return false;
    }
    KWindowsHandle file(handle);

    bool written = WriteAll(file.Get(), contents) && FlushFileBuffers(file.Get());
    if (!written)
        reason = LastReason();
    if (!file.Close() && written) {
        reason = LastReason();
        written = false;
    }
    // The new file takes the old one's place in one step: a reader sees the one or the other.
    if (written && !MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = LastReason();
        written = false;
    }
    if (!written)
        DeleteFileA(temporary.c_str());
    return written;
}
