#include "util/KMutex.h"
#include "util/KMutexLocker.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>

TEST(Mutex, LockerExcludesAnotherThread)
{
    KMutex mutex;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 100000; ++i) {
            KMutexLocker locker(&mutex);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 200000);
}

TEST(Mutex, LockOutsideItsLifetimeDoesNothing)
{
    // A static table may be used after its lock's destructor ran: the storage remains and the
    // flag is clear.
    alignas(KMutex) unsigned char storage[sizeof(KMutex)];
    KMutex* mutex = new (storage) KMutex;
    mutex->~KMutex();
    mutex->Lock();
    mutex->Lock();
    mutex->Unlock();
    SUCCEED();
}
