#include "error/KErrorHandler.h"

#include "error/KErrorMessageVariant.h"
#include "util/KFileHandler.h"

#include <cstring>
#include <fstream>

namespace {

// The longest table name taken from the configuration file.
const std::streamsize kMaxTableName = 4095;

// A name of blanks alone is no file's name.
bool NamesAFile(const std::string& name)
{
    return name.find_first_not_of(' ') != std::string::npos;
}

}

bool KErrorHandler::ReadErrorMapFile()
{
    messageTable_.clear();
    tableRead_ = true;

    // The table is found by resolving paths, never by changing directory: the client API runs
    // inside someone else's program, whose other threads rely on the working directory.
    KFileHandler files;
    std::string directory = files.GetExecutableDirectory();
    if (directory.empty())
        directory = files.GetWorkingDirectory();
    std::string table = files.CombinePath(directory, kErrorMapFileName);

    if (NamesAFile(kErrorMapConfigFile)) {
        const std::string config = files.CombinePath(directory, kErrorMapConfigFile);
        if (files.FileExists(config)) {
            std::ifstream in(config);
            if (!in)
                return false;
            std::string name(kMaxTableName + 1, '\0');
            in.getline(&name[0], kMaxTableName + 1);
            name.resize(std::strlen(name.c_str()));
            if (!name.empty() && name.back() == '\r')
                name.pop_back();
            std::string base = directory;
            if (!kErrorMapNameFromExecutableDirectory)
                files.GetParentPath(config, base);
            table = files.CombinePath(base, name);
        }
    }
    return ReadErrorMapFile(table);
}
