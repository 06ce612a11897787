#include "archive/KArchiveFile.h"

#include "util/KFileReplacement.h"
#include "util/KFileSystem.h"
#include "util/KPathText.h"

bool KArchiveFile::Replace(const std::string& path, const std::string& contents, std::string& reason, Links links)
{
    // Checked before the link is resolved: the name resolved would be the one cut at the NUL.
    if (!KPathText::IsWhole(path, reason))
        return false;
    std::string target = path;
    if (links == Links::Follow) {
        const std::string resolved = KFileSystem::GetRealPath(path);
        if (!resolved.empty())
            target = resolved;
    }
    return MayOverwrite(target, reason) && KFileReplacement::Replace(target, contents, reason);
}

bool KArchiveFile::IsWithin(uintmax_t size, std::size_t largest, std::string& reason)
{
    if (size <= largest)
        return true;
    reason = "the file is larger than " + std::to_string(largest) + " bytes";
    return false;
}
