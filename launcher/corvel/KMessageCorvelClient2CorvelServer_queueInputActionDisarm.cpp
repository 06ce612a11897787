/*
 * Registers the Disarm message under number 1396 together with its error texts; it defines no
 * methods, as the input action base supplies the behaviour.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueInputActionDisarm.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueInputActionDisarm, 1396, KMessageUnsignedShort)

namespace {

// The codes start at 1396 times 100, so a changed class number would break the match with 139600
// to 139602.
const KErrorRegistrar kErrors[] = {
    {139600, "KMessageCorvelClient2CorvelServer_queueInputActionDisarm::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONDISARM_GENERATEEVENT)", 0},
    {139601, "KMessageCorvelClient2CorvelServer_queueInputActionDisarm::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONDISARM_NOCONNECTION)", 1},
    {139602, "KMessageCorvelClient2CorvelServer_queueInputActionDisarm::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONDISARM_REACTTOEVENT)", 0},
};

}
