/*
 * Builds the request to enumerate. Its body is only the request id, kept in the basic message's
 * 16-bit value and encoded by the base classes.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate, 1386, KMessageUnsignedShort)

namespace {

// Codes count up from 1386 * 100 = 138600, with 138602 for the reaction.
const KErrorRegistrar kErrors[] = {
    {138600, "KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONENUMERATE_GENERATEEVENT)", 0},
    {138601, "KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONENUMERATE_NOCONNECTION)", 1},
    {138602, "KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONENUMERATE_REACTTOEVENT)", 0},
};

}

// Unlike Describe and Disable, it takes no id: the first 0 is the id, and a sender that wants
// another must set it before sending.
KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate::KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate()
    : KCorvelClientMessage<KMessageUnsignedShort>(0, 0)
{
}
