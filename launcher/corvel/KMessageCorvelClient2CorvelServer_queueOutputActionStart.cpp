/*
 * Registers the output Start message under number 1397 together with its error texts; the
 * defaulted constructor leaves the initial values to the output action base.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueOutputActionStart.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueOutputActionStart, 1397, KMessageUnsignedShort)

namespace {

// The codes are 1397 times 100 plus 0 to 2, which keeps them apart from the input action Start at
// 139300.
const KErrorRegistrar kErrors[] = {
    {139700, "KMessageCorvelClient2CorvelServer_queueOutputActionStart::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSTART_GENERATEEVENT)", 0},
    {139701, "KMessageCorvelClient2CorvelServer_queueOutputActionStart::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSTART_NOCONNECTION)", 1},
    {139702, "KMessageCorvelClient2CorvelServer_queueOutputActionStart::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSTART_REACTTOEVENT)", 0},
};

}
