#include "archive/KArchiveFile.h"

#include "util/KFileSystem.h"
#include "util/KPathText.h"
#include "util/KWindowsHandle.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace {

std::string LastReason()
{
    return KFileSystem::ErrorText(static_cast<int>(GetLastError()));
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

}

KArchiveFile::Contents KArchiveFile::Load(const std::string& path, std::size_t largest)
{
    Contents contents;
    if (!KPathText::IsWhole(path, contents.reason)) {
        contents.access = Access::Unreadable;
        return contents;
    }
    KWindowsHandle file(OpenForReading(path));
    if (!file.IsOpen()) {
        const DWORD error = GetLastError();
        contents.reason = KFileSystem::ErrorText(static_cast<int>(error));
        contents.access =
            error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Access::Missing : Access::Unreadable;
        return contents;
    }
    // What stands at the name but is no file (a directory, a device) cannot be read as one.
    Access access = Access::Readable;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file.Get(), &information)) {
        contents.reason = LastReason();
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        contents.reason = "a directory, not a regular file";
        access = Access::Unreadable;
    } else if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        contents.reason = "not a regular file";
        access = Access::Unreadable;
    } else {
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
    contents.access = access;
    return contents;
}
