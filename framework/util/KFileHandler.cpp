/*
 * Lists, looks up, copies, converts, deletes and numbers files on top of KFileSystem, with path
 * syntax left to the KPathStyle it supplies. Lookups of one file pass through FindFile, which
 * makes the path absolute and takes a '*' in its last component as a pattern. Searches that fill a
 * list pass through FindEntries, which the recursive search and both numbering methods share. Only
 * the ListDirectory calls keep state in the object, so ListDirectoryNext must follow a
 * ListDirectory that could open its search.
 */
#include "util/KFileHandler.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "util/KFileReplacement.h"
#include "util/KPathList.h"
#include "util/KPathStyle.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace {

// The numbers must stay equal to those in the K_ROOT_ERROR calls of CheckPermissions, Rename and
// DeleteFile.
const KErrorRegistrar kErrors[] = {
    {1900, "KFileHandler::CheckPermissions() Error \n\t Incorrect permissions on file. (KFILEHANDLER_CHECKPERMISSIONS_FALSE)", 1},
    {1901, "KFileHandler::Rename() Error \n\t Renaming resource failed. (KFILEHANDLER_RENAME_RENAMEFAILED)", 1},
    {1902, "KFileHandler::DeleteFile() Error \n\t Removing the file failed. (KFILEHANDLER_DELETEFILE_REMOVEFAILED)", 1},
};

const KPathStyle& Style()
{
    return KFileSystem::PathStyle();
}

std::string LastComponent(const std::string& path)
{
    KPathList components;
    components.SplitPath(path);
    const char* last = components.GetAt(components.GetCount() - 1);
    return last != nullptr ? last : std::string();
}

// The kind is tested before the name. A kind that is neither kFiles nor kDirectories lets both
// through, and the pattern alone decides.
bool Accepts(const std::string& name, const KFileSystem::Status& status, int kind, const std::string& pattern)
{
    if (kind == KFileHandler::kFiles && status.isDirectory)
        return false;
    if (kind == KFileHandler::kDirectories && !status.isDirectory)
        return false;
    return Style().MatchName(name, pattern);
}

// Compares device and inode, so two spellings of a path or two hard links count as one file. False
// when either status cannot be read.
bool SameFile(const std::string& a, const std::string& b)
{
    KFileSystem::Status sa;
    KFileSystem::Status sb;
    return KFileSystem::GetStatus(a, sa) && KFileSystem::GetStatus(b, sb) && sa.device == sb.device &&
           sa.inode == sb.inode;
}

// The largest number with the given count of decimal digits, as far as an int reaches.
long long LargestNumber(int digits)
{
    // Two digits give 100 - 1 = 99. Ten digits stop the loop at 10000000000, which is cut to
    // INT_MAX; leaving the loop once past INT_MAX keeps a large digit count from overflowing.
    long long limit = 1;
    for (int i = 0; i < digits && limit <= INT_MAX; ++i)
        limit *= 10;
    return std::min<long long>(limit - 1, INT_MAX);
}

// 7 with three digits becomes 007; a number that is already longer is left whole, never cut.
std::string ZeroPadded(long long number, int digits)
{
    std::string text = std::to_string(number);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}

// Base name and extension of a file name, split at its last '.'.
void SplitExtension(const std::string& name, std::string& base, std::string& dotExtension)
{
    // The dot stays with the extension, so base + dotExtension always gives the name back:
    // a.tar.gz splits into a.tar and .gz, and a name without a dot has an empty extension.
    const std::size_t dot = name.rfind('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    dotExtension = dot == std::string::npos ? std::string() : name.substr(dot);
}

// The file names of the matches, in name order: numbered names then run from low to high.
std::vector<std::string> SortedNames(const KPathList& matches)
{
    std::vector<std::string> names;
    for (int i = 0; i < matches.GetCount(); ++i)
        names.push_back(LastComponent(matches.GetAt(i)));
    std::sort(names.begin(), names.end());
    return names;
}

// Reads leading non-digits and then a decimal number, as "%[^0123456789]%d" does: false
// unless both are there.
bool ReadTextThenNumber(const std::string& text, long long& number)
{
    // Text must come before the number: img007 gives 7, while 007 alone is refused because its
    // first digit stands at position 0.
    const std::size_t digit = text.find_first_of("0123456789");
    if (digit == 0 || digit == std::string::npos)
        return false;
    // strtoll stops at the first character after the digits and saturates on overflow, so even a
    // very long run of digits ends up as INT_MAX.
    number = std::min<long long>(std::strtoll(text.c_str() + digit, nullptr, 10), INT_MAX);
    return true;
}

int FindBelow(KFileHandler& handler, const std::string& directory, KPathList& list, int kind,
              const std::string& pattern, std::set<std::pair<uint64_t, uint64_t>>& visited)
{
    // A link back up the tree would otherwise send the walk round for ever.
    KFileSystem::Status status;
    if (!KFileSystem::GetStatus(directory, status) || !visited.insert({status.device, status.inode}).second)
        return 0;
    // The directory's own matches are appended before those of its subdirectories. The second
    // search uses "*" because the pattern selects what is listed, not which directories are
    // walked.
    int count = handler.FindEntries(directory, list, kind, pattern);
    KPathList subdirectories;
    handler.FindEntries(directory, subdirectories, KFileHandler::kDirectories, "*");
    for (int i = 0; i < subdirectories.GetCount(); ++i)
        count += FindBelow(handler, subdirectories.GetAt(i), list, kind, pattern, visited);
    return count;
}

}

std::string KFileHandler::GetWorkingDirectory()
{
    return KFileSystem::GetWorkingDirectory();
}

// Resolves a relative path against the working directory. When that directory cannot be told, the
// path is returned unchanged and the system call resolves it.
std::string KFileHandler::Entered(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    const std::string working = GetWorkingDirectory();
    return working.empty() ? path : Style().Join(working, path);
}

// Falls back in steps: the parent, then the root, then a lone separator for an absolute path.
// Empty means that the path names no directory, which the callers here replace by the working
// directory before they search or test it.
std::string KFileHandler::DirectoryPart(const std::string& path) const
{
    std::string parent;
    if (GetParentPath(path, parent))
        return parent;
    KPathList components;
    const std::string root = Style().SplitRoot(path, components);
    if (!root.empty())
        return root;
    return IsAbsolutePath(path) ? std::string(1, Style().GetSeparator()) : std::string();
}

bool KFileHandler::ChangeDirectory(const std::string& path)
{
    return KFileSystem::ChangeDirectory(Entered(path));
}

bool KFileHandler::DirectoryExists(const std::string& path)
{
    return KFileSystem::CanEnter(Entered(path));
}

bool KFileHandler::MakeDirectory(const std::string& path)
{
    if (DirectoryExists(path))
        return true;
    // One call is enough when only the last level is missing; the walk over the levels below is
    // for deeper gaps.
    if (KFileSystem::MakeDirectory(path))
        return true;

    KPathList components;
    const std::string root = Style().SplitRoot(path, components);
    // With a single component there is no missing parent to make, so the attempt above was already
    // the whole job.
    if (components.GetCount() < 2)
        return false;
    // The root comes back whole and is never made; a drive ("C:") is a component of its own.
    for (int k = 0; k < components.GetCount(); ++k) {
        // Each round rebuilds the prefix one component longer, so a parent stands before its child
        // is made. Levels made before a failure are left in place.
        std::string prefix;
        components.Join(prefix, 0, k, Style().GetSeparator());
        prefix.insert(0, root);
        // Someone else may create a level meanwhile; that counts as created.
        if (!DirectoryExists(prefix) && !KFileSystem::MakeDirectory(prefix) && !DirectoryExists(prefix))
            return false;
    }
    return true;
}

std::string KFileHandler::GetExecutableDirectory() const
{
    const std::string executable = KFileSystem::GetExecutablePath();
    if (executable.empty())
        return std::string();
    return DirectoryPart(executable);
}

bool KFileHandler::ChangeToExecutableDirectory()
{
    const std::string directory = GetExecutableDirectory();
    // An empty directory means that the executable's path is unknown. It must stop here, since
    // Entered would resolve it against the working directory.
    return !directory.empty() && ChangeDirectory(directory);
}

bool KFileHandler::IsAbsolutePath(const std::string& path) const
{
    return Style().IsAbsolute(path);
}

bool KFileHandler::ContainsSeparator(const std::string& path) const
{
    return Style().ContainsSeparator(path);
}

// Rewrites the path in place and always returns true, so MakeAbsolute does as well.
bool KFileHandler::NormalizePath(std::string& path) const
{
    path = Style().Normalize(path);
    return true;
}

bool KFileHandler::MakeAbsolute(std::string& path)
{
    // An empty path stands for the working directory itself.
    if (path.empty())
        path = GetWorkingDirectory();
    else
        path = Entered(path);
    return NormalizePath(path);
}

std::string KFileHandler::GetAbsolutePath(const std::string& path)
{
    std::string result = path;
    MakeAbsolute(result);
    return result;
}

std::string KFileHandler::CombinePath(const std::string& base, const std::string& relative) const
{
    return Style().Combine(base, relative);
}

bool KFileHandler::GetParentPath(const std::string& path, std::string& parent) const
{
    return Style().GetParentPath(path, parent);
}

bool KFileHandler::GetDirectoryPart(const std::string& path, std::string& directory) const
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    directory = path.substr(0, slash + 1);
    return true;
}

void KFileHandler::ToForwardSlashes(std::string& path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
}

bool KFileHandler::IsValidName(const std::string& name, bool singleName) const
{
    return Style().IsValidName(name, singleName);
}

bool KFileHandler::MatchName(const std::string& name, const std::string& pattern) const
{
    return Style().MatchName(name, pattern);
}

// Starts a listing of the working directory and moves to its first match. A listing still running
// on this object is ended first, as there is one search per object. False means either that the
// directory could not be opened or that nothing matched.
bool KFileHandler::ListDirectory(const std::string& pattern, int kind)
{
    EndListDirectory();
    pattern_ = pattern;
    kind_ = kind;
    if (!search_.Open(GetWorkingDirectoryName()))
        return false;
    return ListDirectoryNext();
}

bool KFileHandler::ListDirectoryNext()
{
    std::string name;
    KFileSystem::Status status;
    // Entries that do not fit are skipped here, so a caller sees matches only. At the end
    // foundName_ still holds the last match; the return value tells that the listing is over.
    while (search_.Next(name, status)) {
        if (Accepts(name, status, kind_, pattern_)) {
            foundName_ = name;
            return true;
        }
    }
    return false;
}

int KFileHandler::EndListDirectory()
{
    return search_.Close();
}

// Appends to the list without clearing it, so several searches can gather into one; the return
// value counts this call's matches only. A directory that cannot be read gives 0, just as one
// without matches does.
int KFileHandler::FindEntries(const std::string& directory, KPathList& list, int kind, const std::string& pattern)
{
    // A pattern is held against single names, so one with a slash could never match.
    if (pattern.empty() || pattern.find('/') != std::string::npos)
        return 0;
    // Matches are listed under the real path, so they do not depend on a later change of the
    // working directory.
    const std::string real = KFileSystem::GetRealPath(GetAbsolutePath(directory));
    KFileSystem::Search search;
    if (real.empty() || !KFileSystem::CanEnter(real) || !search.Open(real))
        return 0;

    int count = 0;
    std::string name;
    KFileSystem::Status status;
    while (search.Next(name, status)) {
        if (Accepts(name, status, kind, pattern)) {
            list.Append(Style().Join(real, name));
            ++count;
        }
    }
    return count;
}

int KFileHandler::FindFiles(const std::string& directory, KPathList& list, const std::string& pattern)
{
    return FindEntries(directory, list, kFiles, pattern);
}

int KFileHandler::FindDirectories(const std::string& directory, KPathList& list, const std::string& pattern)
{
    return FindEntries(directory, list, kDirectories, pattern);
}

int KFileHandler::FindEntriesRecursive(const std::string& directory, KPathList& list, int kind,
                                       const std::string& pattern)
{
    if (pattern.find('/') != std::string::npos)
        return 0;
    // Lives for one call and is shared by all levels of the walk, so a directory reached by two
    // ways is listed once.
    std::set<std::pair<uint64_t, uint64_t>> visited;
    return FindBelow(*this, GetAbsolutePath(directory), list, kind, pattern, visited);
}

int KFileHandler::FindFilesRecursive(const std::string& directory, KPathList& list, const std::string& pattern)
{
    return FindEntriesRecursive(directory, list, kFiles, pattern);
}

// Finds a file, never a directory, and gives its absolute path. FileExists, GetFileSize and
// GetModificationTime rest on it and so accept a pattern too; found is written only on success.
bool KFileHandler::FindFile(const std::string& path, std::string& found)
{
    const std::string absolute = GetAbsolutePath(path);
    const std::string name = LastComponent(absolute);
    if (name.empty())
        return false;

    // Only '*' turns the name into a pattern; any other name is looked up directly, without
    // reading the directory.
    if (name.find('*') == std::string::npos) {
        KFileSystem::Status status;
        if (!KFileSystem::GetStatus(absolute, status) || status.isDirectory)
            return false;
        found = absolute;
        return true;
    }

    std::string directory = DirectoryPart(absolute);
    KFileSystem::Search search;
    if (!KFileSystem::CanEnter(directory.empty() ? "." : directory) || !search.Open(directory.empty() ? "." : directory))
        return false;
    std::string entry;
    KFileSystem::Status status;
    // The first match in the order of the directory search wins, which need not be the first by
    // name.
    while (search.Next(entry, status)) {
        if (Accepts(entry, status, kFiles, name)) {
            found = Style().Join(directory, entry);
            return true;
        }
    }
    return false;
}

bool KFileHandler::FileExists(const std::string& path)
{
    std::string found;
    return FindFile(path, found);
}

int64_t KFileHandler::GetFileSize(const std::string& path)
{
    std::string found;
    KFileSystem::Status status;
    // A missing file gives 0, the same as an empty one; FileExists tells them apart.
    if (!FindFile(path, found) || !KFileSystem::GetStatus(found, status))
        return 0;
    return status.size;
}

int KFileHandler::GetModificationTime(const std::string& path)
{
    std::string found;
    // -1 means that no file was found, 0 that it was found but its status could not be read.
    if (!FindFile(path, found))
        return -1;
    KFileSystem::Status status;
    if (!KFileSystem::GetStatus(found, status))
        return 0;
    return static_cast<int>(status.modificationTime);
}

bool KFileHandler::GetSpace(const std::string& path, bool freeSpace, uint64_t& bytes)
{
    // Cleared first, so the caller reads 0 after a failure.
    bytes = 0;
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    if ((!FileExists(path) && !DirectoryExists(path)) || !KFileSystem::GetSpace(Entered(path), freeBytes, totalBytes))
        return false;
    bytes = freeSpace ? freeBytes : totalBytes;
    return true;
}

bool KFileHandler::GetFreeSpace(const std::string& path, uint64_t& bytes)
{
    return GetSpace(path, true, bytes);
}

bool KFileHandler::GetTotalSpace(const std::string& path, uint64_t& bytes)
{
    return GetSpace(path, false, bytes);
}

int KFileHandler::CheckPermissions(const std::string& path, int mode)
{
    // Only the bits 4 and 2 are looked at, the values access() uses for reading and writing: mode
    // 6 asks for both.
    if (!KFileSystem::CheckAccess(path, (mode & 4) != 0, (mode & 2) != 0))
        return K_ROOT_ERROR(1900);
    return 0;
}

int KFileHandler::Rename(const std::string& oldName, const std::string& newName)
{
    if (!KFileSystem::Rename(oldName, newName))
        return K_ROOT_ERROR(1901);
    return 0;
}

int KFileHandler::DeleteFile(const std::string& path)
{
    if (!KFileSystem::Remove(path))
        return K_ROOT_ERROR(1902);
    return 0;
}

// Unlike Rename, needs an existing file at the old name, so a directory is refused, and reports a
// failure as false without an error code.
bool KFileHandler::RenameFile(const std::string& oldName, const std::string& newName)
{
    return FileExists(oldName) && KFileSystem::Rename(oldName, newName);
}

bool KFileHandler::RemoveFile(const std::string& path)
{
    return FileExists(path) && KFileSystem::Remove(path);
}

bool KFileHandler::DeleteDirectory(const std::string& path)
{
    return DirectoryExists(path) && KFileSystem::RemoveTree(Entered(path));
}

bool KFileHandler::Delete(const std::string& path)
{
    // FileExists is false for a directory, so a directory falls through to the removal of its
    // tree.
    if (FileExists(path))
        return KFileSystem::Remove(path);
    return DeleteDirectory(path);
}

bool KFileHandler::Copy(const std::string& source, const std::string& destination, bool onlyIfNewer)
{
    return CopyOrMove(source, destination, onlyIfNewer, false);
}

bool KFileHandler::Move(const std::string& source, const std::string& destination, bool onlyIfNewer)
{
    return CopyOrMove(source, destination, onlyIfNewer, true);
}

// Does the work of Copy and Move. False covers a refusal, such as a target that is not older, as
// well as a failed copy or move.
bool KFileHandler::CopyOrMove(const std::string& source, const std::string& destination, bool onlyIfNewer, bool move)
{
    if (source.empty() || destination.empty() || !FileExists(source))
        return false;
    // Into a directory only when one stands at the destination itself: a link there, to a
    // directory or not, is a name that the copy or move replaces.
    std::string target = destination;
    if (KFileSystem::IsDirectoryEntry(Entered(destination)) && DirectoryExists(destination)) {
        // Copying a/x.txt onto the existing directory b gives the target b/x.txt.
        target = Style().Join(destination, LastComponent(source));
    } else {
        const std::string directory = DirectoryPart(destination);
        // The destination's directory must already exist; it is not made here.
        if (!DirectoryExists(directory.empty() ? GetWorkingDirectoryName() : directory))
            return false;
    }

    // The old destination is not removed first: the copy or move takes its place in one step,
    // so one that fails leaves it whole.
    if (FileExists(target)) {
        // Replacing a file by itself would only destroy it.
        if (SameFile(source, target))
            return false;
        // Equal times count as not newer, so the file is left alone and the result is false.
        if (onlyIfNewer && GetModificationTime(target) >= GetModificationTime(source))
            return false;
    }

    // Both make the file runnable before it takes its place.
    const bool done = move ? KFileSystem::MoveFile(source, target) : KFileSystem::CopyFile(source, target);
    // Runs after a failure too; the result was taken before it and stays as it is.
    KFileSystem::SyncAll();
    return done;
}

bool KFileHandler::ConvertToLfLineEnds(const std::string& path)
{
    return ConvertLineEnds(path, false);
}

bool KFileHandler::ConvertToCrLfLineEnds(const std::string& path)
{
    return ConvertLineEnds(path, true);
}

bool KFileHandler::ConvertLineEnds(const std::string& path, bool toCrLf)
{
    std::string file;
    KFileSystem::Status status;
    if (!FindFile(path, file) || !KFileSystem::GetStatus(file, status))
        return false;

    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    const uint64_t size = static_cast<uint64_t>(status.size);
    // Line ends with CR LF take more room, so a fifth is added, counted in whole hundreds: 1050
    // bytes ask for 10 * 120 = 1200. This is an estimate made up front; the writes below are still
    // checked.
    const uint64_t needed = toCrLf ? size / 100 * 120 : size;
    if (!KFileSystem::GetSpace(file, freeBytes, totalBytes) || freeBytes < needed)
        return false;

    // The converted text is written as a new file beside this one, which takes its place (and
    // keeps its permissions) only once it was written whole.
    std::ifstream in(file, std::ios::binary);
    KFileReplacement replacement(file);
    std::string reason;
    if (!in || !replacement.Begin(reason))
        return false;

    std::string out;
    const std::size_t chunk = 64 * 1024;
    // One turn of the loop adds at most two bytes to a buffer shorter than the chunk, so it never
    // outgrows this reserve.
    out.reserve(chunk + 2);
    std::istreambuf_iterator<char> it(in);
    const std::istreambuf_iterator<char> end;
    // Kept outside the buffer, so a CR LF pair split by a flush is still seen as a pair.
    bool afterCr = false;
    uint64_t bytesRead = 0;
    while (it != end) {
        const char c = *it++;
        ++bytesRead;
        if (!toCrLf) {
            // CR LF and a lone CR both become one LF. The LF swallowed here is counted as read, or
            // the comparison with the file size at the end would fail.
            if (c == '\r') {
                out += '\n';
                if (it != end && *it == '\n') {
                    ++it;
                    ++bytesRead;
                }
            } else {
                out += c;
            }
        } else {
            // Only an LF without a CR before it gets one: a, LF, b, CR, LF becomes a, CR, LF, b,
            // CR, LF. A lone CR is passed on unchanged.
            if (c == '\n' && !afterCr)
                out += '\r';
            out += c;
            afterCr = c == '\r';
        }
        if (out.size() >= chunk) {
            if (!replacement.Write(out.data(), out.size(), reason))
                return false;
            out.clear();
        }
    }
    // Closed before the new file takes its place: Windows moves nothing over an open file.
    in.close();
    // Writes what is left in the buffer and commits only if as many bytes were read as the file
    // had at the start; a read cut short or a file that changed its length is not put in place.
    return bytesRead == size && replacement.Write(out.data(), out.size(), reason) && replacement.Commit(reason);
}

// Puts a number between base name and extension and takes the first such name that is free. With
// img001.png and img002.png present, img.png and three digits give img003.png. The path changes
// only on success, and no file is made.
bool KFileHandler::MakeNumberedName(std::string& path, int digits, int lowest)
{
    if (digits < 0)
        return false;
    if (digits == 0)
        digits = 2;
    const std::string fileName = LastComponent(path);
    if (fileName.empty())
        return false;
    const std::string directory = DirectoryPart(path);
    std::string base;
    std::string dotExtension;
    SplitExtension(fileName, base, dotExtension);

    KPathList matches;
    // The number of matches is the starting point, raised below when the last name carries a
    // larger number.
    long long n = FindEntries(directory.empty() ? GetWorkingDirectoryName() : directory, matches, kFiles,
                              base + "*" + dotExtension);
    if (n > 0) {
        std::string last = SortedNames(matches).back();
        // The extension is cut off so that its digits are not taken for the number: song.mp3 would
        // otherwise read as 3.
        if (std::count(last.begin(), last.end(), '.') == 1)
            last = last.substr(0, last.find('.'));
        long long number = 0;
        if (ReadTextThenNumber(last, number) && number > n)
            n = number + 1;
    }
    // One less than the lowest, because the loop adds one before its first try: lowest 5 starts at
    // 5.
    if (n < static_cast<long long>(lowest) - 1)
        n = static_cast<long long>(lowest) - 1;

    const long long largest = LargestNumber(digits);
    // Names already taken are passed over. Once the digits are used up, after 99 for two digits,
    // the method gives up.
    while (++n <= largest) {
        const std::string candidate = Style().Join(directory, base + ZeroPadded(n, digits) + dotExtension);
        if (!FileExists(candidate)) {
            path = candidate;
            return true;
        }
    }
    return false;
}

// Puts the number between prefix and name, one above that of the last match. For log/run and
// _a.txt with run00_a.txt and run01_a.txt present, two digits give run02_a.txt. Without a match it
// starts at 0, or at lowest if that is higher.
bool KFileHandler::NextNumberedName(const std::string& dirAndPrefix, const std::string& name, std::string& output,
                                    int digits, int* number, int lowest)
{
    if (digits < 0)
        return false;
    if (digits == 0)
        digits = 2;
    const std::string prefix = LastComponent(dirAndPrefix);
    const std::string directory = prefix.empty() ? std::string() : DirectoryPart(dirAndPrefix);
    std::string base;
    std::string dotExtension;
    SplitExtension(name, base, dotExtension);

    KPathList matches;
    long long next = 0;
    if (FindEntries(directory.empty() ? GetWorkingDirectoryName() : directory, matches, kFiles,
                    prefix + "*" + base + dotExtension) > 0) {
        const std::string last = SortedNames(matches).back();
        // Skipping the prefix puts strtoll on the number, where it stops at the first other
        // character: 01_a.txt reads as 1.
        const long long found = std::strtoll(last.c_str() + prefix.size(), nullptr, 10);
        // Must come before the addition: strtoll saturates on a huge number, and adding one to
        // that would overflow.
        if (found >= LargestNumber(digits))
            return false;
        // A match with a minus sign after the prefix reads as negative; numbering then starts at
        // 0.
        next = std::max(found + 1, 0LL);
    }
    if (next < lowest)
        next = lowest;
    // Checked again because lowest may itself need more digits than allowed.
    if (next > LargestNumber(digits))
        return false;

    output = Style().Join(directory, prefix + ZeroPadded(next, digits) + base + dotExtension);
    // The cast loses nothing, as LargestNumber never exceeds INT_MAX. A caller that needs only the
    // name passes null.
    if (number != nullptr)
        *number = static_cast<int>(next);
    return true;
}
