/*
 * Registers the output Sample message under number 1398 together with its error texts; it needs no
 * method bodies, as the output action base supplies them.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueOutputActionSample.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueOutputActionSample, 1398, KMessageUnsignedShort)

namespace {

// The codes are 1398 times 100 plus the entry's place, which gives 139802 for the reaction error
// at place 2.
const KErrorRegistrar kErrors[] = {
    {139800, "KMessageCorvelClient2CorvelServer_queueOutputActionSample::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSAMPLE_GENERATEEVENT)", 0},
    {139801, "KMessageCorvelClient2CorvelServer_queueOutputActionSample::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSAMPLE_NOCONNECTION)", 1},
    {139802, "KMessageCorvelClient2CorvelServer_queueOutputActionSample::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSAMPLE_REACTTOEVENT)", 0},
};

}
