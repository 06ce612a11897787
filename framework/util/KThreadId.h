#ifndef KTHREADID_H
#define KTHREADID_H

#include <cstdint>

// The operating system's identifier of the calling thread.
uint32_t KGetCurrentThreadId();

#endif
