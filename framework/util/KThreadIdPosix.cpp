#include "util/KThreadId.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The id is read on every logged event; asking the kernel each time would dominate the cost.
thread_local uint32_t cachedId = 0;

void ForgetIdInChild()
{
    cachedId = 0;
}

const int registeredForkHandler = pthread_atfork(nullptr, nullptr, ForgetIdInChild);

}

uint32_t KGetCurrentThreadId()
{
    (void)registeredForkHandler;
    if (cachedId == 0)
        cachedId = static_cast<uint32_t>(syscall(SYS_gettid));
    return cachedId;
}
