#include "util/KFileHandler.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "util/KFileSystem.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {1900, "KFileHandler::CheckPermissions() Error \n\t Incorrect permissions on file. (KFILEHANDLER_CHECKPERMISSIONS_FALSE)", 1},
    {1901, "KFileHandler::Rename() Error \n\t Renaming resource failed. (KFILEHANDLER_RENAME_RENAMEFAILED)", 1},
    {1902, "KFileHandler::DeleteFile() Error \n\t Removing the file failed. (KFILEHANDLER_DELETEFILE_REMOVEFAILED)", 1},
};

}

int KFileHandler::CheckPermissions(const std::string& path, int mode)
{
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
