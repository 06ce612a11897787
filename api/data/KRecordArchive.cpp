/*
 * Reads one tolerance, restoring the default whatever a failed read left behind.
 */
#include "api/data/KRecordArchive.h"

#include "archive/KArchive.h"

double KReadTolerance(KArchive* archive, const std::string& key)
{
    double value = 0.1;
    if (archive->ReadObject(key, &value) != 0)
        value = 0.1;
    return value;
}
