#include "util/KProcessId.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <unistd.h>

uint32_t KGetCurrentProcessId()
{
    return static_cast<uint32_t>(::getpid());
}

bool KProcessRuns(uint32_t processId)
{
    // 0 and the negative identifiers would name process groups, not a process.
    if (processId == 0 || processId > static_cast<uint32_t>(INT_MAX))
        return false;
    // Signal 0 only asks whether the process is there; EPERM says it is, someone else's.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}
