/*
 * Tells the client that a queued request succeeded without a document. The request id is decoded
 * and kept by the base class in value_, and ReactToEvent delivers it with the code 0, the
 * counterpart of the failure message's 136802.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_resultSuccess.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_resultSuccess, 1367, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {136700, "KMessageCorvelServer2CorvelClient_resultSuccess::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSUCCESS_GENERATEEVENT)", 0},
    {136701, "KMessageCorvelServer2CorvelClient_resultSuccess::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSUCCESS_GENERATEEVENT_NOCONNECTION)", 1},
    {136702, "KMessageCorvelServer2CorvelClient_resultSuccess::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSUCCESS_REACTTOEVENT)", 0},
};

const int kErrorReactToEvent = 136702;

}

KMessageCorvelServer2CorvelClient_resultSuccess::KMessageCorvelServer2CorvelClient_resultSuccess()
    : KMessageUnsignedShort(0, 0)
{
}

int KMessageCorvelServer2CorvelClient_resultSuccess::ReactToEvent(KCorvelConnectionClient* client)
{
    // A non-zero return means that the client could not take the result, not that the request
    // failed.
    if (client->OnResult(value_, 0) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
