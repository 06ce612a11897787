/*
 * Registers the Resume message under number 1389 with its three error texts, and builds it with
 * zeros; the rest of its behaviour is inherited.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionResume.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionResume, 1389, KMessageUnsignedShort)

namespace {

// The codes are the class number times 100 plus 0, 1 and 2, so 1389 gives 138900 to 138902.
const KErrorRegistrar kErrors[] = {
    {138900, "KMessageCorvelClient2CorvelServer_queueGlobalActionResume::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONRESUME_GENERATEEVENT)", 0},
    {138901, "KMessageCorvelClient2CorvelServer_queueGlobalActionResume::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONRESUME_NOCONNECTION)", 1},
    {138902, "KMessageCorvelClient2CorvelServer_queueGlobalActionResume::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONRESUME_REACTTOEVENT)", 0},
};

}

KMessageCorvelClient2CorvelServer_queueGlobalActionResume::KMessageCorvelClient2CorvelServer_queueGlobalActionResume()
    : KCorvelClientMessage<KMessageUnsignedShort>(0, 0)
{
}
