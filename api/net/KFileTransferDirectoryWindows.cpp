/*
 * Holds a work directory by its path alone, so the handle keeps its initial -1. Open makes and
 * checks the directory, IsUsable checks it again before use, and Close forgets it without touching
 * the disk.
 */
#include "api/net/KFileTransferDirectory.h"

#include "api/net/KFileTransferWorkDirectory.h"
#include "util/KNewFile.h"

#include <direct.h>
#include <windows.h>

namespace {

// A junction or a symbolic link would send the work files elsewhere.
bool IsRealDirectory(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
           && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}

KFileTransferDirectory::~KFileTransferDirectory()
{
    Close();
}

bool KFileTransferDirectory::Open(const std::string& path)
{
    Close();
    // The result is ignored because the check below decides: an existing directory makes this call
    // fail and is still accepted, while a missing parent leaves nothing to accept.
    _mkdir(path.c_str());
    if (!IsRealDirectory(path))
        return false;
    path_ = path;
    held_ = true;
    return true;
}

bool KFileTransferDirectory::MakeOwn()
{
    // The work files have "c:\ft" alone.
    Close();
    return false;
}

bool KFileTransferDirectory::IsUsable() const
{
    return held_ && IsRealDirectory(path_);
}

void KFileTransferDirectory::RemoveLeftoverWorkFiles() const
{
    if (held_)
        KNewFile::RemoveLeftovers(path_, {kFileTransferImageName, kFileTransferListingName});
}

void KFileTransferDirectory::Close()
{
    path_.clear();
    held_ = false;
    own_ = false;
}
