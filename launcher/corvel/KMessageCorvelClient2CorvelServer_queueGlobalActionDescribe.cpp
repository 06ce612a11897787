/*
 * Builds the request to describe the server's global action. The request id travels as the basic
 * message's 16-bit value, so no field or body method is added.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe, 1387, KMessageUnsignedShort)

namespace {

// Codes count up from 1387 * 100 = 138700, with 138702 for the reaction.
const KErrorRegistrar kErrors[] = {
    {138700, "KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONDESCRIBE_GENERATEEVENT)", 0},
    {138701, "KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONDESCRIBE_NOCONNECTION)", 1},
    {138702, "KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONDESCRIBE_REACTTOEVENT)", 0},
};

}

// The id fills the value slot of the base. It has 16 bits, so ids range from 0 to 65535 and a
// larger number would wrap.
KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe::KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe(uint16_t requestId)
    : KCorvelClientMessage<KMessageUnsignedShort>(requestId, 0)
{
}
