/*
 * Registers the acknowledgment under number 1365 and carries the number of the message it answers
 * to its base. The reaction is deliberately empty of effects.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_acknowledgment.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_acknowledgment, 1365, KMessageAcknowledgement)

namespace {

// 136500 keeps its misspelt symbol; the class has no reaction code.
const KErrorRegistrar kErrors[] = {
    {136500, "KMessageCorvelServer2CorvelClient_acknowledgment::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_ACKNOWLEGMENT_GENERATEEVENT)", 0},
    {136501, "KMessageCorvelServer2CorvelClient_acknowledgment::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_ACKNOWLEDGMENT_GENERATEEVENT_NOCONNECTION)", 1},
};

}

// The reply number goes straight to the base; the class keeps no copy.
KMessageCorvelServer2CorvelClient_acknowledgment::KMessageCorvelServer2CorvelClient_acknowledgment(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
}

int KMessageCorvelServer2CorvelClient_acknowledgment::ReactToEvent(KCorvelConnectionClient*)
{
    // The client pointer is not touched, so the result is 0 whatever the connection's state.
    return 0;
}
