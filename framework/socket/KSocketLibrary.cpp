#include "socket/KSocket.h"

#include "socket/KSocketSystem.h"
#include "socket/KSocketVariant.h"

int KSocket::AcquireSocketLibrary()
{
    if (kSocketIgnoresBrokenPipe && KSocketSystemIgnoreBrokenPipe() != 0)
        return RecordRootError(4107);
    return 0;
}

void KSocket::ReleaseSocketLibrary()
{
}
