/*
 * Builds the client's acknowledgement, which tells the server which message it answers through the
 * reply-to number alone.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_acknowledgment.h"

#include "error/KErrorRegistrar.h"

// 1382 is also the stem of the error codes: 1382 * 100 = 138200, then 138201.
K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_acknowledgment, 1382, KMessageAcknowledgement)

namespace {

// 138200 keeps its misspelt symbol; the class has no reaction code.
const KErrorRegistrar kErrors[] = {
    {138200, "KMessageCorvelClient2CorvelServer_acknowledgment::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEGMENT_GENERATEEVENT)", 0},
    {138201, "KMessageCorvelClient2CorvelServer_acknowledgment::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEDGMENT_GENERATEEVENT_NOCONNECTION)", 1},
};

}

// The number goes straight to the base class, since the message has no field of its own to hold
// it.
KMessageCorvelClient2CorvelServer_acknowledgment::KMessageCorvelClient2CorvelServer_acknowledgment(uint16_t replyTo)
    : KCorvelClientMessage<KMessageAcknowledgement>(replyTo)
{
}
