/*
 * Asks the application PC for a sign of life with a message that has no body of its own.
 * GenerateEvent only puts it on the link's command connection and does not wait for the answer.
 */
#include "probe/core/KMessageSondrix2ApplicationPC_getLifetick.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageSondrix2ApplicationPC_getLifetick, 449, KMessageEmpty)

namespace {

// The reaction's code is registered, but the probe process never receives this message.
const KErrorRegistrar kErrors[] = {
    {44901, "KMessageSondrix2ApplicationPC_getLifetick::GenerateEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_GETLIFETICK_GENERATEEVENT)", 0},
    {44900, "KMessageSondrix2ApplicationPC_getLifetick::ReactToEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_GETLIFETICK_REACTTOEVENT)", 0},
};

}

KMessageSondrix2ApplicationPC_getLifetick::KMessageSondrix2ApplicationPC_getLifetick(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageSondrix2ApplicationPC_getLifetick::~KMessageSondrix2ApplicationPC_getLifetick()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

int KMessageSondrix2ApplicationPC_getLifetick::GenerateEvent(KConnectionToCorvel* link)
{
    // The link gets this class's error code along with the message, so a failed send is reported
    // as 44901 and its result can be returned unchanged.
    return link->SendOnCommandConnection(this, kErrorGenerateEvent);
}
