#ifndef KMUTEX_H
#define KMUTEX_H

#include <mutex>

// A lock that does nothing outside its own lifetime. Process-wide tables are used during
// static construction and destruction too, when their lock may not exist yet or any more;
// the flag makes Lock and Unlock no-ops then instead of touching a dead mutex.
class KMutex {
public:
    KMutex();
    ~KMutex();
    KMutex(const KMutex&) = delete;
    KMutex& operator=(const KMutex&) = delete;

    void Lock();
    void Unlock();

private:
    std::mutex& Mutex();

    bool initialised_ = false;
    alignas(std::mutex) unsigned char storage_[sizeof(std::mutex)];
};

#endif
