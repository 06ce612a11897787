// The Windows file calls behind KFileHandler. Paths are the C runtime's narrow texts; nothing
// goes through a shell (the copy is CopyFile's).

#include "util/KFileSystem.h"

#include "util/KFileReplacement.h"
#include "util/KPathStyle.h"
#include "util/KWindowsHandle.h"

#include <windows.h>
// The file system's own names below, not the Windows macros of the same names.
#undef CopyFile
#undef MoveFile

#include <cerrno>
#include <direct.h>
#include <io.h>
#include <vector>

namespace {

// 100-nanosecond intervals from 1601 to 1970.
const int64_t kEpochOffset = 116444736000000000LL;

int64_t SecondsSinceEpoch(const FILETIME& time)
{
    const int64_t intervals = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (intervals - kEpochOffset) / 10000000;
}

// A file or a directory opened for its identity and its final path; links are followed unless
// the flags hold FILE_FLAG_OPEN_REPARSE_POINT, which opens a link itself.
HANDLE OpenExisting(const std::string& path, DWORD access, DWORD flags = 0)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool StatusOf(const std::string& path, DWORD flags, KFileSystem::Status& status)
{
    KWindowsHandle handle(OpenExisting(path, 0, flags));
    BY_HANDLE_FILE_INFORMATION information;
    if (!handle.IsOpen() || !GetFileInformationByHandle(handle.Get(), &information))
        return false;
    status.isDirectory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.size = (static_cast<int64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    status.modificationTime = SecondsSinceEpoch(information.ftLastWriteTime);
    status.device = information.dwVolumeSerialNumber;
    status.inode = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

DWORD Attributes(const std::string& path)
{
    return GetFileAttributesA(path.c_str());
}

bool IsDirectoryAttribute(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A read-only file is in the way of a forced copy or a removal: the flag goes first.
void MakeWritable(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

bool RemoveEntry(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    MakeWritable(path);
    return IsDirectoryAttribute(attributes) ? RemoveDirectoryA(path.c_str()) != 0 : DeleteFileA(path.c_str()) != 0;
}

// The directory whose file system holds the path: the path itself for a directory, else its
// parent.
std::string SpaceDirectory(const std::string& path)
{
    if (IsDirectoryAttribute(Attributes(path)))
        return path;
    std::string parent;
    return KPathStyle::Windows().GetParentPath(path, parent) ? parent : std::string(".");
}

// The source's bytes as the new file at the destination, read-only as the source is.
bool CopyInto(const std::string& source, const std::string& destination)
{
    KFileReplacement copy(destination);
    const DWORD attributes = Attributes(source);
    copy.SetPermissions(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666);
    std::string reason;
    return copy.Begin(reason) && copy.WriteFileContents(source, reason) && copy.Commit(reason);
}

struct SearchState {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA data {};
    bool pending = false;  // the entry FindFirstFile gave is still to be handed out
    std::string directory;
};

}

const KPathStyle& KFileSystem::PathStyle()
{
    return KPathStyle::Windows();
}

std::string KFileSystem::GetWorkingDirectory()
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        if (_getcwd(buffer.data(), static_cast<int>(buffer.size())) != nullptr)
            return std::string(buffer.data());
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

bool KFileSystem::ChangeDirectory(const std::string& path)
{
    return _chdir(path.c_str()) == 0;
}

std::string KFileSystem::GetExecutablePath()
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::string();
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

bool KFileSystem::GetStatus(const std::string& path, Status& status)
{
    return StatusOf(path, 0, status);
}

bool KFileSystem::IsDirectoryEntry(const std::string& path)
{
    // A junction or a directory's symbolic link is a link here, as on Linux.
    const DWORD attributes = Attributes(path);
    return IsDirectoryAttribute(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::string KFileSystem::GetRealPath(const std::string& path)
{
    KWindowsHandle handle(OpenExisting(path, 0));
    if (!handle.IsOpen())
        return std::string();
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleA(handle.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::string();
        if (length < buffer.size()) {
            std::string real(buffer.data(), length);
            // The final path comes in its long form: \\?\C:\dir, or \\?\UNC\server\share.
            if (real.compare(0, 8, "\\\\?\\UNC\\") == 0)
                return "\\\\" + real.substr(8);
            if (real.compare(0, 4, "\\\\?\\") == 0)
                return real.substr(4);
            return real;
        }
        buffer.resize(length + 1);
    }
}

bool KFileSystem::CanEnter(const std::string& path)
{
    return IsDirectoryAttribute(Attributes(path));
}

bool KFileSystem::CheckAccess(const std::string& path, bool read, bool write)
{
    const int mode = (read ? 4 : 0) | (write ? 2 : 0);
    return _access(path.c_str(), mode) == 0;
}

bool KFileSystem::MakeDirectory(const std::string& path)
{
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool KFileSystem::Rename(const std::string& oldPath, const std::string& newPath)
{
    // An existing file of the new name is replaced, as a rename does on Linux.
    return MoveFileExA(oldPath.c_str(), newPath.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool KFileSystem::Remove(const std::string& path)
{
    return RemoveEntry(path);
}

bool KFileSystem::RemoveTree(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    // A link to a directory goes itself; what it points at stays.
    if (!IsDirectoryAttribute(attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return RemoveEntry(path);
    // The entries are listed first, each by its own name, so that a link below is never
    // entered: its status would be that of what it points at.
    std::vector<std::string> entries;
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA(KPathStyle::Windows().Join(path, "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    do {
        const std::string entry = data.cFileName;
        if (entry != "." && entry != "..")
            entries.push_back(KPathStyle::Windows().Join(path, entry));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    bool removed = true;
    for (const std::string& entry : entries)
        removed = RemoveTree(entry) && removed;
    return RemoveEntry(path) && removed;
}

bool KFileSystem::MayReplace(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    // A directory takes no file's place, nor does a link to one: it is a directory itself.
    if (IsDirectoryAttribute(attributes))
        return false;
    // The entry's own leave to be removed, a link's and not that of what it names.
    KWindowsHandle entry(OpenExisting(path, DELETE, FILE_FLAG_OPEN_REPARSE_POINT));
    return entry.IsOpen();
}

bool KFileSystem::CopyFile(const std::string& source, const std::string& destination)
{
    Status sourceStatus;
    if (!GetStatus(source, sourceStatus) || sourceStatus.isDirectory)
        return false;
    // Replacing a file by a copy of itself gains nothing; its other names would lose it. A link
    // to the source is only a name that the copy replaces.
    Status destinationStatus;
    if (StatusOf(destination, FILE_FLAG_OPEN_REPARSE_POINT, destinationStatus)
        && destinationStatus.device == sourceStatus.device && destinationStatus.inode == sourceStatus.inode)
        return false;
    return CopyInto(source, destination);
}

bool KFileSystem::MoveFile(const std::string& source, const std::string& destination)
{
    // Without MOVEFILE_COPY_ALLOWED, which would copy onto the destination where it stands.
    if (MoveFileExA(source.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (GetLastError() != ERROR_NOT_SAME_DEVICE)
        return false;
    return CopyInto(source, destination) && RemoveEntry(source);
}

void KFileSystem::SyncAll()
{
    // Every copy and move has written its own file through already.
}

std::string KFileSystem::ErrorText(int error)
{
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

bool KFileSystem::GetSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes)
{
    ULARGE_INTEGER available;
    ULARGE_INTEGER total;
    ULARGE_INTEGER free;
    if (!GetDiskFreeSpaceExA(SpaceDirectory(path).c_str(), &available, &total, &free))
        return false;
    freeBytes = free.QuadPart;
    totalBytes = total.QuadPart;
    return true;
}

bool KFileSystem::Search::Open(const std::string& directory)
{
    Close();
    auto* state = new SearchState;
    state->directory = directory;
    state->find = FindFirstFileA(KPathStyle::Windows().Join(directory, "*").c_str(), &state->data);
    if (state->find == INVALID_HANDLE_VALUE) {
        delete state;
        return false;
    }
    state->pending = true;
    handle_ = state;
    return true;
}

bool KFileSystem::Search::Next(std::string& name, Status& status)
{
    std::string entry;
    while (NextName(entry)) {
        // The status of what the entry names, links followed, as on Linux.
        if (StatusOf(entry, status)) {
            name = entry;
            return true;
        }
    }
    return false;
}

bool KFileSystem::Search::NextName(std::string& name)
{
    if (handle_ == nullptr)
        return false;
    auto* state = static_cast<SearchState*>(handle_);
    for (;;) {
        if (!state->pending && !FindNextFileA(state->find, &state->data))
            return false;
        state->pending = false;
        const std::string entryName = state->data.cFileName;
        if (entryName != "." && entryName != "..") {
            name = entryName;
            return true;
        }
    }
}

bool KFileSystem::Search::StatusOf(const std::string& name, Status& status) const
{
    return handle_ != nullptr
           && GetStatus(KPathStyle::Windows().Join(static_cast<SearchState*>(handle_)->directory, name), status);
}

bool KFileSystem::Search::Remove(const std::string& name)
{
    return handle_ != nullptr
           && RemoveEntry(KPathStyle::Windows().Join(static_cast<SearchState*>(handle_)->directory, name));
}

int KFileSystem::Search::Close()
{
    if (handle_ == nullptr)
        return 0;
    auto* state = static_cast<SearchState*>(handle_);
    handle_ = nullptr;
    const int result = FindClose(state->find) ? 0 : static_cast<int>(GetLastError());
    delete state;
    return result;
}
