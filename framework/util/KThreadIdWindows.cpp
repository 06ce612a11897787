/*
 * Asks Windows for the thread's id at each call, uncached.
 */
#include "util/KThreadId.h"

#include <windows.h>

uint32_t KGetCurrentThreadId()
{
    return static_cast<uint32_t>(GetCurrentThreadId());
}
