/*
 * Registers the input Sample message under number 1394 together with its error texts; what it
 * carries is settled by the input action base.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueInputActionSample.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueInputActionSample, 1394, KMessageUnsignedShort)

namespace {

// The codes are 1394 times 100 plus 0 to 2; the output action Sample has its own range from
// 139800.
const KErrorRegistrar kErrors[] = {
    {139400, "KMessageCorvelClient2CorvelServer_queueInputActionSample::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSAMPLE_GENERATEEVENT)", 0},
    {139401, "KMessageCorvelClient2CorvelServer_queueInputActionSample::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSAMPLE_NOCONNECTION)", 1},
    {139402, "KMessageCorvelClient2CorvelServer_queueInputActionSample::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSAMPLE_REACTTOEVENT)", 0},
};

}
