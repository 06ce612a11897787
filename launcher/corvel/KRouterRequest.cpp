/*
 * Passes a router request through the proxy and then blocks for its answer, reporting a failure of
 * either step under the request's own code.
 */
#include "launcher/corvel/KRouterRequest.h"

#include "error/KErrorReport.h"
#include "launcher/corvel/KRouterHelperProxy.h"

int SendToRouterService(KMessage& request, KRouterHelperProxy* proxy, int32_t timeout)
{
    const int code = request.GetClassID() * 100 + 1;
    if (proxy->Send(request) != 0)
        return KReportCascade(code, __LINE__, &request);
    // The message number is read only now, because Send is what assigns it.
    if (proxy->WaitForReplyOnNetworkConnection(request.GetMessageNumber(), timeout) != 0)
        return KReportCascade(code, __LINE__, &request);
    return 0;
}
