/*
 * Tells the application PC that the probe is gone, with a message that has no body of its own.
 * Only the class number, 434, carries the news, and GenerateEvent sends it over the link's command
 * connection.
 */
#include "probe/core/KMessageSondrix2ApplicationPC_probeDisconnected.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageSondrix2ApplicationPC_probeDisconnected, 434, KMessageEmpty)

namespace {

const KErrorRegistrar kErrors[] = {
    {43400, "KMessageSondrix2ApplicationPC_probeDisconnected::GenerateEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_PROBEDISCONNECTED_GENERATEEVENT)", 0},
};

}

KMessageSondrix2ApplicationPC_probeDisconnected::KMessageSondrix2ApplicationPC_probeDisconnected(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageSondrix2ApplicationPC_probeDisconnected::~KMessageSondrix2ApplicationPC_probeDisconnected()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

int KMessageSondrix2ApplicationPC_probeDisconnected::GenerateEvent(KConnectionToCorvel* link)
{
    // The link reports a failed send under 43400, and that result is passed straight on.
    return link->SendOnCommandConnection(this, kErrorGenerateEvent);
}
