/*
 * Registers the disconnect message under number 1364 and turns its arrival into a call on the
 * client. The message holds no data, so the reaction depends on the client alone.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_disconnect.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_disconnect, 1364, KMessageEmpty)

namespace {

const KErrorRegistrar kErrors[] = {
    {136400, "KMessageCorvelServer2CorvelClient_disconnect::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_DISCONNECT_GENERATEEVENT)", 0},
    {136401, "KMessageCorvelServer2CorvelClient_disconnect::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_DISCONNECT_GENERATEEVENT_NOCONNECTION)", 1},
    {136402, "KMessageCorvelServer2CorvelClient_disconnect::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_DISCONNECT_REACTTOEVENT)", 0},
};

// Must equal the code of the reaction entry in the table above, 1364 times 100 plus 2.
const int kErrorReactToEvent = 136402;

}

KMessageCorvelServer2CorvelClient_disconnect::KMessageCorvelServer2CorvelClient_disconnect()
    : KMessageEmpty(0)
{
}

int KMessageCorvelServer2CorvelClient_disconnect::ReactToEvent(KCorvelConnectionClient* client)
{
    // The client must not be null, as it is used unchecked. A nonzero result is reported as 136402
    // and not passed on as it stands.
    if (client->OnServerDisconnect() != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
