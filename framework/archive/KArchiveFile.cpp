#include "archive/KArchiveFile.h"

bool KArchiveFile::IsWithin(uintmax_t size, std::size_t largest, std::string& reason)
{
    if (size <= largest)
        return true;
    reason = "the file is larger than " + std::to_string(largest) + " bytes";
    return false;
}
