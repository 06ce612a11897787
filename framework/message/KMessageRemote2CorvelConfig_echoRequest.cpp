/*
 * Sends the same fixed version 2 request text each time, with reply-to number 0.
 */
#include "message/KMessageRemote2CorvelConfig_echoRequest.h"

K_IMPLEMENT_CLASS(KMessageRemote2CorvelConfig_echoRequest, 1360, KMessageString)

KMessageRemote2CorvelConfig_echoRequest::KMessageRemote2CorvelConfig_echoRequest()
    : KMessageString("<Request><Version>2</Version></Request>", 0)
{
    LogConstruction(classInfo.classNumber);
}
