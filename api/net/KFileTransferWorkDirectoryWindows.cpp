#include "api/net/KFileTransferWorkDirectory.h"

#include <direct.h>
#include <sys/stat.h>

std::string KFileTransferWorkDirectory()
{
    return "c:\\ft";
}

bool KFileTransferPrepareWorkDirectory(const std::string& directory)
{
    _mkdir(directory.c_str());
    struct _stat status {};
    return _stat(directory.c_str(), &status) == 0 && (status.st_mode & _S_IFDIR) != 0;
}
