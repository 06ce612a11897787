#include "archive/KArchiveFile.h"

#include "util/KFileReplacement.h"
#include "util/KPathText.h"

bool KArchiveFile::Replace(const std::string& path, const std::string& contents, std::string& reason, bool* inPlace)
{
    if (inPlace != nullptr)
        *inPlace = false;
    if (!KPathText::IsWhole(path, reason))
        return false;
    KFileReplacement replacement(path);
    replacement.SetKeeps(KFileReplacement::Keeps::kUnwritableFile);
    const bool done = replacement.Begin(reason) && replacement.Write(contents.data(), contents.size(), reason)
                      && replacement.Commit(reason);
    if (inPlace != nullptr)
        *inPlace = replacement.IsInPlace();
    return done;
}

bool KArchiveFile::IsWithin(uintmax_t size, std::size_t largest, std::string& reason)
{
    if (size <= largest)
        return true;
    reason = "the file is larger than " + std::to_string(largest) + " bytes";
    return false;
}
