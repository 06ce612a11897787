/*
 * Builds the request for a log dump, a one-text message whose body the base classes size and
 * encode.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_dumpLog.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_dumpLog, 1402, KMessageString)

namespace {

// Codes count up from 1402 * 100 = 140200; the reaction error is the third, 140202.
const KErrorRegistrar kErrors[] = {
    {140200, "KMessageCorvelClient2CorvelServer_dumpLog::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_DUMPLOG_GENERATEEVENT)", 0},
    {140201, "KMessageCorvelClient2CorvelServer_dumpLog::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_DUMPLOG_GENERATEEVENT_NOCONNECTION)", 1},
    {140202, "KMessageCorvelClient2CorvelServer_dumpLog::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_DUMPLOG_REACTTOEVENT)", 0},
};

}

// Takes no text, so whatever the body should carry has to be put in after construction and before
// sending.
KMessageCorvelClient2CorvelServer_dumpLog::KMessageCorvelClient2CorvelServer_dumpLog()
    : KCorvelClientMessage<KMessageString>(0)
{
}
