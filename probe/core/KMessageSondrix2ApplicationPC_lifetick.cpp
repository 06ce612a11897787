/*
 * Answers the application PC's lifetick request with a message whose class number, 448, is all it
 * has to say beyond what the base class holds. GenerateEvent sends it over the link's command
 * connection.
 */
#include "probe/core/KMessageSondrix2ApplicationPC_lifetick.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageSondrix2ApplicationPC_lifetick, 448, KMessageEmpty)

namespace {

const KErrorRegistrar kErrors[] = {
    {44800, "KMessageSondrix2ApplicationPC_lifetick::GenerateEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_LIFETICK_GENERATEEVENT)", 0},
};

}

KMessageSondrix2ApplicationPC_lifetick::KMessageSondrix2ApplicationPC_lifetick(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageSondrix2ApplicationPC_lifetick::~KMessageSondrix2ApplicationPC_lifetick()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

int KMessageSondrix2ApplicationPC_lifetick::GenerateEvent(KConnectionToCorvel* link)
{
    // Passing 44800 lets the link report a failure under this message's code, so nothing is added
    // here.
    return link->SendOnCommandConnection(this, kErrorGenerateEvent);
}
