/*
 * Registers the server's error message under number 1366 and passes its text on as an error tree.
 * The text comes from the string base, so it has to be decoded before the reaction runs.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_error.h"

#include "error/KErrorRegistrar.h"
#include "launcher/corvel/KCorvelServerErrorTree.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_error, 1366, KMessageString)

namespace {

const KErrorRegistrar kErrors[] = {
    {136600, "KMessageCorvelServer2CorvelClient_error::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_ERROR_GENERATEEVENT)", 0},
    {136601, "KMessageCorvelServer2CorvelClient_error::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_ERROR_GENERATEEVENT_NOCONNECTION)", 1},
    {136602, "KMessageCorvelServer2CorvelClient_error::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_ERROR_REACTTOEVENT_SUCCESS)", 0},
};

const int kErrorReactToEvent = 136602;

}

KMessageCorvelServer2CorvelClient_error::KMessageCorvelServer2CorvelClient_error()
    : KMessageString(0)
{
}

int KMessageCorvelServer2CorvelClient_error::ReactToEvent(KCorvelConnectionClient*)
{
    // The helper's result becomes the reaction's result. It also receives 136602, this source line
    // and the message itself; the client is not used.
    return TakeServerErrorTree(text_, kErrorReactToEvent, __LINE__, this);
}
