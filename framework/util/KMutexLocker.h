#ifndef KMUTEXLOCKER_H
#define KMUTEXLOCKER_H

#include "util/KMutex.h"

// Holds a KMutex for the span of a scope.
class KMutexLocker {
public:
    explicit KMutexLocker(KMutex* mutex) : mutex_(mutex) { mutex_->Lock(); }
    ~KMutexLocker() { mutex_->Unlock(); }
    KMutexLocker(const KMutexLocker&) = delete;
    KMutexLocker& operator=(const KMutexLocker&) = delete;

private:
    KMutex* mutex_;
};

#endif
