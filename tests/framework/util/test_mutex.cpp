#include "util/KMutex.h"
#include "util/KMutexLocker.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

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

TEST(Mutex, LockOutsideItsLifetimeTouchesNothing)
{
    // A process-wide table may be used before its lock is constructed (its static storage is
    // still all zero) and after the lock's destructor ran. Either way Lock and Unlock must
    // leave the lock's bytes alone: a lock taken would show in the mutex's state.
    alignas(KMutex) unsigned char storage[sizeof(KMutex)] = {};
    const auto bytes = [&storage] { return std::vector<unsigned char>(storage, storage + sizeof storage); };

    KMutex* notYet = reinterpret_cast<KMutex*>(storage);
    const std::vector<unsigned char> zero = bytes();
    notYet->Lock();
    EXPECT_EQ(bytes(), zero) << "locked before construction";
    notYet->Unlock();
    EXPECT_EQ(bytes(), zero);

    KMutex* gone = new (storage) KMutex;
    gone->~KMutex();
    const std::vector<unsigned char> destroyed = bytes();
    gone->Lock();
    EXPECT_EQ(bytes(), destroyed) << "locked after destruction";
    gone->Unlock();
    EXPECT_EQ(bytes(), destroyed);
}
