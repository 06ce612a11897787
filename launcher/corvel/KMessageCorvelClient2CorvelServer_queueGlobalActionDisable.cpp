/*
 * Builds the request to disable. The caller's request id becomes the basic message's 16-bit value,
 * which is the whole body, and the base classes size and encode it.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionDisable.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionDisable, 1390, KMessageUnsignedShort)

namespace {

// Codes count up from 1390 * 100 = 139000, with 139002 for the reaction.
const KErrorRegistrar kErrors[] = {
    {139000, "KMessageCorvelClient2CorvelServer_queueGlobalActionDisable::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONDISABLE_GENERATEEVENT)", 0},
    {139001, "KMessageCorvelClient2CorvelServer_queueGlobalActionDisable::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONDISABLE_GENERATEEVENT_NOCONNECTION)", 1},
    {139002, "KMessageCorvelClient2CorvelServer_queueGlobalActionDisable::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONDISABLE_REACTTOEVENT)", 0},
};

}

// Without an argument the id is 0, so a sender with several requests open must pass distinct ids
// to tell the results apart.
KMessageCorvelClient2CorvelServer_queueGlobalActionDisable::KMessageCorvelClient2CorvelServer_queueGlobalActionDisable(uint16_t requestId)
    : KCorvelClientMessage<KMessageUnsignedShort>(requestId, 0)
{
}
