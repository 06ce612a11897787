/*
 * Passes the server's withdrawal of a measurement handle on to the client. Reading the u16 is left
 * to the base class; ReactToEvent delivers the value it kept, which is 0 if no body was decoded.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_revokeMeasurementHandle.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_revokeMeasurementHandle, 1376, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {137600, "KMessageCorvelServer2CorvelClient_revokeMeasurementHandle::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_REVOKEMEASUREMENTHANDLE_GENERATEEVENT)", 0},
    {137601, "KMessageCorvelServer2CorvelClient_revokeMeasurementHandle::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_REVOKEMEASUREMENTHANDLE_GENERATEEVENT_NOCONNECTION)", 1},
    {137602, "KMessageCorvelServer2CorvelClient_revokeMeasurementHandle::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_REVOKEMEASUREMENTHANDLE_REACTTOEVENT)", 0},
};

const int kErrorReactToEvent = 137602;

}

KMessageCorvelServer2CorvelClient_revokeMeasurementHandle::KMessageCorvelServer2CorvelClient_revokeMeasurementHandle()
    : KMessageUnsignedShort(0, 0)
{
}

int KMessageCorvelServer2CorvelClient_revokeMeasurementHandle::ReactToEvent(KCorvelConnectionClient* client)
{
    // Whether the handle was ever granted is not checked here; the client gets the number as
    // received, and its failure is topped with 137602.
    if (client->OnRevokeMeasurementHandle(value_) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
