/*
 * Registers the input Stop message under number 1395 together with its error texts; its
 * construction and behaviour come from the input action base.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueInputActionStop.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueInputActionStop, 1395, KMessageUnsignedShort)

namespace {

// The codes are 1395 times 100 plus 0 to 2; the output action Stop has a separate range from
// 139900.
const KErrorRegistrar kErrors[] = {
    {139500, "KMessageCorvelClient2CorvelServer_queueInputActionStop::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSTOP_GENERATEEVENT)", 0},
    {139501, "KMessageCorvelClient2CorvelServer_queueInputActionStop::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSTOP_NOCONNECTION)", 1},
    {139502, "KMessageCorvelClient2CorvelServer_queueInputActionStop::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSTOP_REACTTOEVENT)", 0},
};

}
