/*
 * Registers the input Start message under number 1393 together with its error texts; the class has
 * no method bodies of its own to define.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueInputActionStart.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueInputActionStart, 1393, KMessageUnsignedShort)

namespace {

// The codes are 1393 times 100 plus 0 to 2; the output action Start uses 139700 to 139702 instead.
const KErrorRegistrar kErrors[] = {
    {139300, "KMessageCorvelClient2CorvelServer_queueInputActionStart::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSTART_GENERATEEVENT)", 0},
    {139301, "KMessageCorvelClient2CorvelServer_queueInputActionStart::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSTART_NOCONNECTION)", 1},
    {139302, "KMessageCorvelClient2CorvelServer_queueInputActionStart::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSTART_REACTTOEVENT)", 0},
};

}
