/*
 * Forwards a new server state to the client. The base class decodes the u16 into value_, and
 * ReactToEvent hands it over without interpreting it, so the meaning of the number rests with the
 * client.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_stateChange.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_stateChange, 1371, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {137100, "KMessageCorvelServer2CorvelClient_stateChange::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_STATECHANGE_GENERATEEVENT)", 0},
    {137101, "KMessageCorvelServer2CorvelClient_stateChange::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_STATECHANGE_GENERATEEVENT_NOCONNECTION)", 1},
    {137102, "KMessageCorvelServer2CorvelClient_stateChange::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_STATECHANGE_REACTTOEVENT)", 0},
};

const int kErrorReactToEvent = 137102;

}

KMessageCorvelServer2CorvelClient_stateChange::KMessageCorvelServer2CorvelClient_stateChange()
    : KMessageUnsignedShort(0, 0)
{
}

int KMessageCorvelServer2CorvelClient_stateChange::ReactToEvent(KCorvelConnectionClient* client)
{
    // There is no range check, so the client must cope with any value from 0 to 65535.
    if (client->OnStateChange(value_) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
