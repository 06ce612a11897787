/*
 * Registers the Arm message under number 1392 together with its error texts; the constructor is
 * defaulted in the header, so no method body is needed here.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueInputActionArm.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueInputActionArm, 1392, KMessageUnsignedShort)

namespace {

// The codes follow from the class number: 1392 times 100 is 139200, and the entries count up from
// there.
const KErrorRegistrar kErrors[] = {
    {139200, "KMessageCorvelClient2CorvelServer_queueInputActionArm::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONARM_GENERATEEVENT)", 0},
    {139201, "KMessageCorvelClient2CorvelServer_queueInputActionArm::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONARM_NOCONNECTION)", 1},
    {139202, "KMessageCorvelClient2CorvelServer_queueInputActionArm::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONARM_REACTTOEVENT)", 0},
};

}
