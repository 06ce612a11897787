#ifndef KARCHIVEVALUE_H
#define KARCHIVEVALUE_H

#include "archive/KArchive.h"

// Reads a named value stored as the archive type Stored (the type that names it in the file:
// ULONG for a 32-bit count, CHAR for a flag byte, ...) into a member of its own width. The
// member changes only when the read succeeds. Returns the archive's code.
template <class Stored, class Member>
int ReadArchiveValue(KArchive* archive, const char* key, Member& member)
{
    Stored value = 0;
    const int code = archive->ReadObject(key, &value);
    if (code == 0)
        member = static_cast<Member>(value);
    return code;
}

#endif
