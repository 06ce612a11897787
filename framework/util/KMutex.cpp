/*
 * Builds a std::mutex in the object's raw storage and destroys it by hand; a flag gates locking.
 */
#include "util/KMutex.h"

#include <new>

KMutex::KMutex()
{
    new (storage_) std::mutex;
    initialised_ = true;
}

KMutex::~KMutex()
{
    initialised_ = false;
    Mutex().~mutex();
}

std::mutex& KMutex::Mutex()
{
    // The bytes hold a mutex made by placement new, so the cast pointer needs laundering.
    return *std::launder(reinterpret_cast<std::mutex*>(storage_));
}

void KMutex::Lock()
{
    if (initialised_)
        Mutex().lock();
}

void KMutex::Unlock()
{
    if (initialised_)
        Mutex().unlock();
}
