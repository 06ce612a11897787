#ifndef KMUTEX_H
#define KMUTEX_H

// A lock that does nothing outside its own lifetime. Process-wide tables are used during
// static construction and destruction too, when their lock may not exist yet or any more;
// the flag makes Lock and Unlock no-ops then instead of touching a dead mutex.
//
// The lock is the platform's own, made in place: a POSIX mutex on Linux (KMutexPosix.cpp), a
// critical section on Windows (KMutexWindows.cpp).
class KMutex {
public:
    KMutex();
    ~KMutex();
    KMutex(const KMutex&) = delete;
    KMutex& operator=(const KMutex&) = delete;

    void Lock();
    void Unlock();

    // Room for the platform's lock; each platform file checks that its lock fits.
    static const int kStorageSize = 64;

private:
    bool initialised_ = false;
    alignas(16) unsigned char storage_[kStorageSize];
};

#endif
