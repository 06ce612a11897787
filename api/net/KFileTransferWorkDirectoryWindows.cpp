#include "api/net/KFileTransferWorkDirectory.h"

#include <direct.h>
#include <windows.h>

std::string KFileTransferWorkDirectory()
{
    return "c:\\ft";
}

bool KFileTransferPrepareWorkDirectory(const std::string& directory)
{
    _mkdir(directory.c_str());
    // A junction or a symbolic link would send the work files elsewhere.
    const DWORD attributes = GetFileAttributesA(directory.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
           && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::string KFileTransferMakeOwnWorkDirectory()
{
    // The work files have "c:\ft" alone.
    return std::string();
}

void KFileTransferRemoveLeftoverOwnDirectories()
{
    // No transfer makes one here.
}
