/*
 * Builds the request to join a measurement run. The 16-bit value is the whole body, and the base
 * classes size and encode it.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_joinMeasurementRun.h"

#include "error/KErrorRegistrar.h"

// The error codes below start at this number times 100: 1384 * 100 = 138400, so a change of one
// calls for a change of the other.
K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_joinMeasurementRun, 1384, KMessageUnsignedShort)

namespace {

// The symbols keep the word of another class.
const KErrorRegistrar kErrors[] = {
    {138400, "KMessageCorvelClient2CorvelServer_joinMeasurementRun::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEDGMENT_JOINMEASUREMENTRUN_GENERATEEVENT)", 0},
    {138401, "KMessageCorvelClient2CorvelServer_joinMeasurementRun::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEDGMENT_JOINMEASUREMENTRUN_GENERATEEVENT_NOCONNECTION)", 1},
    {138402, "KMessageCorvelClient2CorvelServer_joinMeasurementRun::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEDGMENT_JOINMEASUREMENTRUN_REACTTOEVENT)", 0},
};

}

// The first 0 is the body's value, the second belongs to the message itself. A sender that needs
// another value has to set it afterwards.
KMessageCorvelClient2CorvelServer_joinMeasurementRun::KMessageCorvelClient2CorvelServer_joinMeasurementRun()
    : KCorvelClientMessage<KMessageUnsignedShort>(0, 0)
{
}
