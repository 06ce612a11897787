/*
 * Registers the output Stop message under number 1399 together with its error texts; the output
 * action base determines how it is built and sent.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueOutputActionStop.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueOutputActionStop, 1399, KMessageUnsignedShort)

namespace {

// The codes are 1399 times 100 plus 0 to 2, so they end at 139902, below the 140000 of class
// number 1400.
const KErrorRegistrar kErrors[] = {
    {139900, "KMessageCorvelClient2CorvelServer_queueOutputActionStop::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSTOP_GENERATEEVENT)", 0},
    {139901, "KMessageCorvelClient2CorvelServer_queueOutputActionStop::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSTOP_NOCONNECTION)", 1},
    {139902, "KMessageCorvelClient2CorvelServer_queueOutputActionStop::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSTOP_REACTTOEVENT)", 0},
};

}
