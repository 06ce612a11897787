#pragma once

// A case that runs many runs of its own (the items of a table, seeded schedules) runs its share
// of them when CTest splits its program into parts (k_add_test ... CPU_BOUND PARTS n), so that
// the parts run side by side and each keeps its time well within the time-out: CTest names the
// part in K_TEST_PART as "I/N", I from 1. Without it the program runs whole.

#include <cstdlib>

namespace testpart {

// Whether this part takes the run of this index (from 0): part I of N takes every N-th run,
// from the (I-1)-th on; a whole program takes every run.
inline bool Takes(unsigned run)
{
    const char* part = std::getenv("K_TEST_PART");
    if (!part)
        return true;
    char* slash = nullptr;
    const unsigned long index = std::strtoul(part, &slash, 10);
    const unsigned long parts = *slash == '/' ? std::strtoul(slash + 1, nullptr, 10) : 0;
    if (index == 0 || parts == 0 || index > parts)
        return true;
    return run % parts == index - 1;
}

// Whether the program runs whole, so that checks over all of a case's runs apply.
inline bool Whole()
{
    return std::getenv("K_TEST_PART") == nullptr;
}

}
