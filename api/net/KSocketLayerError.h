#ifndef KSOCKETLAYERERROR_H
#define KSOCKETLAYERERROR_H

#include "api/net/KSocketLayer.h"
#include "error/KErrorReport.h"
#include "socket/KSocketError.h"

// The socket layer's last error as the root of the calling thread's error tree: the socket
// error code that the framework gives the Windows socket error number (4024 for a reset
// connection, ...), with the layer's text of the error as its details. Returns the code.
inline int KReportSocketLayerError(int line, const void* object)
{
    return KReportRootWithDetails(WsaErrorToT850Error(GetLastSocketError()), GetLastSocketErrorText(), line, object);
}

#endif
