#include "api/net/KFileTransferWorkDirectory.h"

std::string KFileTransferWorkDirectory()
{
    return "c:\\ft";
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
