#include "util/KMutex.h"

#include <windows.h>

#include <new>

namespace {

static_assert(sizeof(CRITICAL_SECTION) <= KMutex::kStorageSize && alignof(CRITICAL_SECTION) <= 16,
              "the critical section fits the storage");

CRITICAL_SECTION* Section(unsigned char* storage)
{
    return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}

}

KMutex::KMutex()
{
    InitializeCriticalSection(new (storage_) CRITICAL_SECTION);
    initialised_ = true;
}

KMutex::~KMutex()
{
    // Written through volatile: a store into an object whose life ends here may otherwise be
    // dropped, and a use after the destructor must see the flag clear.
    *static_cast<volatile bool*>(&initialised_) = false;
    DeleteCriticalSection(Section(storage_));
}

void KMutex::Lock()
{
    if (initialised_)
        EnterCriticalSection(Section(storage_));
}

void KMutex::Unlock()
{
    if (initialised_)
        LeaveCriticalSection(Section(storage_));
}
