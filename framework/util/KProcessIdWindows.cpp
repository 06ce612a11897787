#include "util/KProcessId.h"

#include <windows.h>

uint32_t KGetCurrentProcessId()
{
    return static_cast<uint32_t>(GetCurrentProcessId());
}

bool KProcessRuns(uint32_t processId)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    // A process that has ended stays openable while handles to it are held; it is signalled.
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}
