/*
 * Reports the failure of a queued request to the client, together with the server's reasons.
 * Decode keeps the request id in the base class's value_ and the error text in failure_;
 * ReactToEvent turns the text into the thread's error tree and then delivers id and code.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_resultFailure.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "launcher/corvel/KCorvelServerErrorTree.h"
#include "message/KMessageReader.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_resultFailure, 1368, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {136800, "KMessageCorvelServer2CorvelClient_resultFailure::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTFAILURE_GENERATEEVENT)", 0},
    {136801, "KMessageCorvelServer2CorvelClient_resultFailure::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTFAILURE_GENERATEEVENT_NOCONNECTION)", 1},
    {136802, "KMessageCorvelServer2CorvelClient_resultFailure::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_RESULTFAILURE_REACTTOEVENT)", 0},
};

const int kErrorReactToEvent = 136802;

}

KMessageCorvelServer2CorvelClient_resultFailure::KMessageCorvelServer2CorvelClient_resultFailure()
    : KMessageUnsignedShort(0, 0)
{
}

uint16_t KMessageCorvelServer2CorvelClient_resultFailure::BodyLength() const
{
    // The 2 is the request id; WireSize counts the text and its u16 length, so a text of 10 bytes
    // gives 2 + 12 = 14.
    return ClampBodyLength(2 + WireSize(failure_));
}

int KMessageCorvelServer2CorvelClient_resultFailure::Decode(KMessageReader& reader)
{
    reader.ReadU16(value_);
    reader.ReadString(failure_);
    return reader.Result();
}

int KMessageCorvelServer2CorvelClient_resultFailure::ReactToEvent(KCorvelConnectionClient* client)
{
    // The tree must stand before the client is called, because a result handler finds the reasons
    // for the code in the calling thread's tree.
    TakeServerErrorTree(failure_, kErrorReactToEvent, __LINE__, this);
    if (client->OnResult(value_, kErrorReactToEvent) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    // The request failed but its result was delivered, so the message itself counts as handled.
    return 0;
}
