/*
 * Builds the request to kill. The request id is the whole body, held as the basic message's 16-bit
 * value and encoded by the base classes.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionKill.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionKill, 1403, KMessageUnsignedShort)

namespace {

// Codes count up from 1403 * 100 = 140300, with 140302 for the reaction.
const KErrorRegistrar kErrors[] = {
    {140300, "KMessageCorvelClient2CorvelServer_queueGlobalActionKill::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONKILL_GENERATEEVENT)", 0},
    {140301, "KMessageCorvelClient2CorvelServer_queueGlobalActionKill::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONKILL_GENERATEEVENT_NOCONNECTION)", 1},
    {140302, "KMessageCorvelClient2CorvelServer_queueGlobalActionKill::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONKILL_REACTTOEVENT)", 0},
};

}

// The first 0 is the request id; as no other can be passed in, a sender that needs one sets it
// afterwards.
KMessageCorvelClient2CorvelServer_queueGlobalActionKill::KMessageCorvelClient2CorvelServer_queueGlobalActionKill()
    : KCorvelClientMessage<KMessageUnsignedShort>(0, 0)
{
}
