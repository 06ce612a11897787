#include "util/KMutex.h"

#include <mutex>
#include <new>

namespace {

static_assert(sizeof(std::mutex) <= KMutex::kStorageSize && alignof(std::mutex) <= 16,
              "the mutex fits the storage");

std::mutex& Mutex(unsigned char* storage)
{
    return *std::launder(reinterpret_cast<std::mutex*>(storage));
}

}

KMutex::KMutex()
{
    new (storage_) std::mutex;
    initialised_ = true;
}

KMutex::~KMutex()
{
    // Written through volatile: a store into an object whose life ends here may otherwise be
    // dropped, and a use after the destructor must see the flag clear.
    *static_cast<volatile bool*>(&initialised_) = false;
    Mutex(storage_).~mutex();
}

void KMutex::Lock()
{
    if (initialised_)
        Mutex(storage_).lock();
}

void KMutex::Unlock()
{
    if (initialised_)
        Mutex(storage_).unlock();
}
