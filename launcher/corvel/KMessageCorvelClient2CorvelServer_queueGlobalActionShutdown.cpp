/*
 * Registers the Shutdown message under number 1391 with its three error texts, and builds it with
 * zeros; encoding and sending are not overridden here.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown, 1391, KMessageUnsignedShort)

namespace {

// Each code is the class number 1391 times 100 plus its place in the table, so the missing
// connection at place 1 is 139101.
const KErrorRegistrar kErrors[] = {
    {139100, "KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONSHUTDOWN_GENERATEEVENT)", 0},
    {139101, "KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONSHUTDOWN_GENERATEEVENT_NOCONNECTION)", 1},
    {139102, "KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONSHUTDOWN_REACTTOEVENT)", 0},
};

}

KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown::KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown()
    : KCorvelClientMessage<KMessageUnsignedShort>(0, 0)
{
}
