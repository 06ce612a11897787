/*
 * Builds the message with which the client leaves. It has no fields, so the base classes do all
 * the sizing and encoding.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_disconnect.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_disconnect, 1381, KMessageEmpty)

namespace {

// Codes count up from the class number times 100: 1381 * 100 = 138100 for sending, 138101 without
// a connection, 138102 for the reaction.
const KErrorRegistrar kErrors[] = {
    {138100, "KMessageCorvelClient2CorvelServer_disconnect::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_DISCONNECT_GENERATEEVENT)", 0},
    {138101, "KMessageCorvelClient2CorvelServer_disconnect::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_DISCONNECT_GENERATEEVENT_NOCONNECTION)", 1},
    {138102, "KMessageCorvelClient2CorvelServer_disconnect::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_DISCONNECT_REACTTOEVENT)", 0},
};

}

// Passes 0 where the acknowledgement passes the number it replies to.
KMessageCorvelClient2CorvelServer_disconnect::KMessageCorvelClient2CorvelServer_disconnect()
    : KCorvelClientMessage<KMessageEmpty>(0)
{
}
