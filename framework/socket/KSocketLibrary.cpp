/*
 * Starts and ends the socket library through the system layer, recording a failed start as a root
 * error.
 */
#include "socket/KSocket.h"

#include "socket/KSocketSystem.h"
#include "socket/KSocketVariant.h"

int KSocket::AcquireSocketLibrary()
{
    const int code = KSocketSystemStartup(kSocketIgnoresBrokenPipe);
    return code == 0 ? 0 : RecordRootError(code);
}

void KSocket::ReleaseSocketLibrary()
{
    KSocketSystemCleanup();
}
