/*
 * Builds the request to initialise. Besides the request id it carries a text, so it rests on the
 * value-and-text body, which sizes and encodes both.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise.h"

#include "error/KErrorRegistrar.h"

// The basic message is named here, not KCorvelValueAndText. The error codes start at 1388 * 100 =
// 138800.
K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise, 1388, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {138800, "KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONINITIALISE_GENERATEEVENT)", 0},
    {138801, "KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONINITIALISE_NOCONNECTION)", 1},
    {138802, "KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONINITIALISE_REACTTOEVENT)", 0},
};

}

// Sets request id 0 and leaves the text empty, a body of 2 + 2 = 4 bytes until GetText() is used
// to fill it.
KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise::KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise()
    : KCorvelValueAndText(0)
{
}
