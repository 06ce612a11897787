/*
 * Holds the parts of archive file access shared by the POSIX and Windows versions of Load.
 */
#include "archive/KArchiveFile.h"

#include "util/KFileReplacement.h"

bool KArchiveFile::Replace(const std::string& path, const std::string& contents, std::string& reason)
{
    return KFileReplacement::Replace(path, contents, reason, KFileReplacement::Keeps::kUnwritableFile);
}

bool KArchiveFile::IsWithin(uintmax_t size, std::size_t largest, std::string& reason)
{
    // The limit is inclusive: with largest 10, size 10 passes and 11 fails.
    if (size <= largest)
        return true;
    reason = "the file is larger than " + std::to_string(largest) + " bytes";
    return false;
}
