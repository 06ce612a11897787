/*
 * Delivers a failed request that still yields a document. Decode reads id, compressed document and
 * error text, then inflates the document; ReactToEvent rebuilds the error tree from the text
 * before it hands the client id, code and document.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_resultStringFailure.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "launcher/corvel/KCorvelServerErrorTree.h"
#include "message/KMessageReader.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_resultStringFailure, 1370, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {137000, "KMessageCorvelServer2CorvelClient_resultStringFailure::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGFAILURE_GENERATEEVENT)", 0},
    {137001, "KMessageCorvelServer2CorvelClient_resultStringFailure::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGFAILURE_GENERATEEVENT_NOCONNECTION)", 1},
    {137002, "KMessageCorvelServer2CorvelClient_resultStringFailure::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGFAILURE_REACTTOEVENT)", 0},
};

const int kErrorReactToEvent = 137002;

}

uint16_t KMessageCorvelServer2CorvelClient_resultStringFailure::BodyLength() const
{
    // The base counts the id and the compressed document, not the inflated one: 100 compressed
    // bytes and a text of 20 give 104 + 22 = 126.
    return ClampBodyLength(KCorvelResultDocument::BodyLength() + WireSize(failure_));
}

int KMessageCorvelServer2CorvelClient_resultStringFailure::Decode(KMessageReader& reader)
{
    // The result can be ignored here, as the reader is asked after the last read whether it
    // failed; nothing is inflated from a body that was cut short.
    ReadIdAndDocument(reader);
    reader.ReadString(failure_);
    if (reader.Failed())
        return reader.Result();
    return InflateDocument();
}

int KMessageCorvelServer2CorvelClient_resultStringFailure::ReactToEvent(KCorvelConnectionClient* client)
{
    TakeServerErrorTree(failure_, kErrorReactToEvent, __LINE__, this);
    if (client->OnResultDocument(GetRequestId(), kErrorReactToEvent, GetDocument()) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
