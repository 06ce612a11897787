/*
 * Passes a handle granted by the server on to the client. The base class carries the u16 and its
 * decoding, so all that is added here is the class number, the error codes and the call that
 * delivers value_. The handle is 0 until a body was decoded.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_grantMeasurementHandle.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_grantMeasurementHandle, 1375, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {137500, "KMessageCorvelServer2CorvelClient_grantMeasurementHandle::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_GRANTMEASUREMENTHANDLE_GENERATEEVENT)", 0},
    {137501, "KMessageCorvelServer2CorvelClient_grantMeasurementHandle::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_GRANTMEASUREMENTHANDLE_GENERATEEVENT_NOCONNECTION)", 1},
    {137502, "KMessageCorvelServer2CorvelClient_grantMeasurementHandle::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_GRANTMEASUREMENTHANDLE_REACTTOEVENT)", 0},
};

const int kErrorReactToEvent = 137502;

}

KMessageCorvelServer2CorvelClient_grantMeasurementHandle::KMessageCorvelServer2CorvelClient_grantMeasurementHandle()
    : KMessageUnsignedShort(0, 0)
{
}

int KMessageCorvelServer2CorvelClient_grantMeasurementHandle::ReactToEvent(KCorvelConnectionClient* client)
{
    // The handle is passed on unchecked, 0 included; a refusal by the client becomes 137502 above
    // the entries it left.
    if (client->OnGrantMeasurementHandle(value_) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
