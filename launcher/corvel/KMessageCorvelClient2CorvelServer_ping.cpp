/*
 * Builds the ping, a message without fields that leaves its empty body to the base classes and is
 * recognised by its class number.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_ping.h"

#include "error/KErrorRegistrar.h"

// 1380 is the stem of the error codes: 1380 * 100 = 138000, and the four entries run up to 138003.
K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_ping, 1380, KMessageEmpty)

namespace {

// 138003 is the family's one reaction code without a connection.
const KErrorRegistrar kErrors[] = {
    {138000, "KMessageCorvelClient2CorvelServer_ping::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_PING_GENERATEEVENT)", 0},
    {138001, "KMessageCorvelClient2CorvelServer_ping::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_PING_GENERATEEVENT_NOCONNECTION)", 1},
    {138002, "KMessageCorvelClient2CorvelServer_ping::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_PING_REACTTOEVENT)", 0},
    {138003, "KMessageCorvelClient2CorvelServer_ping::ReactToEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_PING_REACTTOEVENT_NOCONNECTION)", 1},
};

}

// The single 0 is not a body value, as the basic message is empty; the value messages pass two
// arguments instead.
KMessageCorvelClient2CorvelServer_ping::KMessageCorvelClient2CorvelServer_ping()
    : KCorvelClientMessage<KMessageEmpty>(0)
{
}
