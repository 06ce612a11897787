/*
 * Delivers the document of a successful request to the client. The base class reads and holds the
 * request id and the document; Decode must have succeeded before ReactToEvent, or the document
 * handed over is not the inflated one.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_resultStringSuccess.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_resultStringSuccess, 1369, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {136900, "KMessageCorvelServer2CorvelClient_resultStringSuccess::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGSUCCESS_GENERATEEVENT)", 0},
    {136901, "KMessageCorvelServer2CorvelClient_resultStringSuccess::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGSUCCESS_GENERATEEVENT_NOCONNECTION)", 1},
    {136902, "KMessageCorvelServer2CorvelClient_resultStringSuccess::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGSUCCESS_REACTTOEVENT)", 0},
};

const int kErrorReactToEvent = 136902;

}

int KMessageCorvelServer2CorvelClient_resultStringSuccess::Decode(KMessageReader& reader)
{
    const int read = ReadIdAndDocument(reader);
    // Inflating starts only after a complete read; a read failure is returned as it is.
    return read != 0 ? read : InflateDocument();
}

int KMessageCorvelServer2CorvelClient_resultStringSuccess::ReactToEvent(KCorvelConnectionClient* client)
{
    // Code 0 marks success for the client's handler; 136902 arises only when the client fails to
    // take the result.
    if (client->OnResultDocument(GetRequestId(), 0, GetDocument()) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
