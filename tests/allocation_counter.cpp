/*
 * Replaces the global new and delete operators with malloc and free, and counts every allocation
 * request, failed ones included.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<unsigned long> made {0};

void* Allocate(std::size_t size)
{
    made.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for exhausted memory here, so a request for 0
    // bytes asks for 1.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

}

unsigned long allocations::Count()
{
    return made.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
