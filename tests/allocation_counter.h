#ifndef ALLOCATION_COUNTER_H
#define ALLOCATION_COUNTER_H

// A program that links allocation_counter.cpp replaces the global operator new and operator
// new[] by ones that count each call, so that a test or a benchmark can tell whether an
// operation allocates. The count covers every thread of the program.
namespace allocations {

unsigned long Count();

// Allocations made while f ran.
template <class F>
unsigned long During(const F& f)
{
    const unsigned long before = Count();
    f();
    return Count() - before;
}

}

#endif
