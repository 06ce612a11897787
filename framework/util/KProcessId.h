#ifndef KPROCESSID_H
#define KPROCESSID_H

#include <cstdint>

// The operating system's identifier of the calling process.
uint32_t KGetCurrentProcessId();

// Whether a process of that identifier exists: it runs, or it has ended and is not yet
// reaped. One that exists but that this process may not query counts as running.
bool KProcessRuns(uint32_t processId);

#endif
