/*
 * Tells the application PC which tip number the probe now has. The base class holds the number;
 * this class supplies the class number, the logging and the sending over the link's command
 * connection.
 */
#include "probe/core/KMessageSondrix2ApplicationPC_newTipNumber.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageSondrix2ApplicationPC_newTipNumber, 433, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {43300, "KMessageSondrix2ApplicationPC_newTipNumber::GenerateEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_NEWTIPNUMBER_GENERATEEVENT)", 0},
};

}

// Delegates with tip number 0 and reply-to 0, so construction is logged once, in the other
// constructor.
KMessageSondrix2ApplicationPC_newTipNumber::KMessageSondrix2ApplicationPC_newTipNumber()
    : KMessageSondrix2ApplicationPC_newTipNumber(0, 0)
{
}

KMessageSondrix2ApplicationPC_newTipNumber::KMessageSondrix2ApplicationPC_newTipNumber(uint16_t tipNumber, uint16_t replyTo)
    : KMessageUnsignedShort(tipNumber, replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageSondrix2ApplicationPC_newTipNumber::~KMessageSondrix2ApplicationPC_newTipNumber()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

int KMessageSondrix2ApplicationPC_newTipNumber::GenerateEvent(KConnectionToCorvel* link)
{
    // A failure comes back as 43300, already reported by the link.
    return link->SendOnCommandConnection(this, kErrorGenerateEvent);
}
