/*
 * Makes a file that must not exist yet, fills it, and closes or removes it through Win32 calls.
 * OpenExclusive puts the handle into file_, where -1 means that none is open; Write and CloseOpen
 * work on that handle, and WriteContentsOf feeds Write from another one. RemoveFile and ReadAll go
 * by path instead. The steps that hold a directory or adopt a replacement do nothing here, and
 * LinkExclusive always refuses. Failures come back as a text in reason.
 */
#include "util/KNewFile.h"

#include "util/KFileSystem.h"

#include <fstream>
#include <iterator>
#include <vector>
#include <windows.h>

namespace {

HANDLE AsHandle(intptr_t file)
{
    return reinterpret_cast<HANDLE>(file);
}

}

bool KNewFile::HoldDirectory(std::string&)
{
    // Windows works by path, a directory given included.
    return true;
}

void KNewFile::CloseDirectory()
{
}

bool KNewFile::OpenSearch(KFileSystem::Search& search) const
{
    return search.Open(directoryPart_.empty() ? "." : directoryPart_);
}

// Gives 1 for a new file, 0 when the name is taken and -1 for other failures. The share mode of 0
// keeps others from opening the file until the handle is closed.
int KNewFile::OpenExclusive(std::string& reason)
{
    // CREATE_NEW opens nothing that exists, a link at the name included.
    const HANDLE handle
        = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        file_ = reinterpret_cast<intptr_t>(handle);
        return 1;
    }
    // Read at once, since a later system call may replace the thread's last error.
    const DWORD error = GetLastError();
    reason = KFileSystem::ErrorText(static_cast<int>(error));
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? 0 : -1;
}

int KNewFile::LinkExclusive(intptr_t, std::string& reason)
{
    // Windows moves by path.
    reason = "a file is given no further name here";
    return -1;
}

bool KNewFile::Write(const char* data, std::size_t size, std::string& reason)
{
    if (file_ == -1) {
        reason = "no new file is open";
        return false;
    }
    while (size > 0) {
        // WriteFile takes a 32-bit count, so at most 1 GiB goes into one call. A call that writes
        // less than asked leaves the rest to the next round.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        // Success with nothing written would repeat forever, so it counts as a failure.
        if (!WriteFile(AsHandle(file_), data, chunk, &written, nullptr) || written == 0) {
            reason = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool KNewFile::WriteContentsOf(intptr_t file, std::string& reason)
{
    const HANDLE handle = AsHandle(file);
    LARGE_INTEGER start {};
    // Copies from the beginning, wherever earlier reads left the handle's position; the position
    // is not put back afterwards.
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) {
        reason = "the source cannot be read: " + KFileSystem::ErrorText(static_cast<int>(GetLastError()));
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            reason = "the source cannot be read: " + KFileSystem::ErrorText(static_cast<int>(GetLastError()));
            return false;
        }
        // A read that succeeds with zero bytes marks the end of the file.
        if (got == 0)
            return true;
        if (!Write(buffer.data(), got, reason))
            return false;
    }
}

bool KNewFile::CloseOpen(bool toDisk, std::string& reason)
{
    const HANDLE handle = AsHandle(file_);
    // Given up before anything can fail, so that a later Write is refused instead of using a
    // closed handle.
    file_ = -1;
    bool done = !toDisk || FlushFileBuffers(handle) != 0;
    if (!done)
        reason = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
    // The handle is closed even after a failed flush, and reason then keeps the flush's error.
    if (!CloseHandle(handle) && done) {
        reason = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
        done = false;
    }
    return done;
}

void KNewFile::AdoptReplacement()
{
    // Windows removes by name.
}

bool KNewFile::RemoveFile(std::string& reason)
{
    // A file that is already gone counts as removed.
    if (DeleteFileA(path_.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
        return true;
    reason = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
    return false;
}

bool KNewFile::ReadAll(std::string& contents, std::string& reason) const
{
    contents.clear();
    std::ifstream in(directoryPart_ + name_, std::ios::binary);
    if (name_.empty() || !in) {
        reason = "the file made cannot be opened";
        return false;
    }
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        reason = "the file made cannot be read";
        return false;
    }
    return true;
}
