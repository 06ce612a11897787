/*
 * Sends an alarm document to the application PC as a text message. The caller supplies the
 * finished text, which goes to the base class as it is; nothing here builds or checks the XML.
 */
#include "probe/core/KMessageSondrix2ApplicationPC_probeAlarm.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageSondrix2ApplicationPC_probeAlarm, 430, KMessageString)

namespace {

const KErrorRegistrar kErrors[] = {
    {43000, "KMessageSondrix2ApplicationPC_probeAlarm::GenerateEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_PROBEALARM_GENERATEEVENT)", 0},
};

}

// Starts with an empty text and delegates, so the construction is logged once.
KMessageSondrix2ApplicationPC_probeAlarm::KMessageSondrix2ApplicationPC_probeAlarm()
    : KMessageSondrix2ApplicationPC_probeAlarm(std::string(), 0)
{
}

KMessageSondrix2ApplicationPC_probeAlarm::KMessageSondrix2ApplicationPC_probeAlarm(const std::string& document, uint16_t replyTo)
    : KMessageString(document, replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageSondrix2ApplicationPC_probeAlarm::~KMessageSondrix2ApplicationPC_probeAlarm()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

int KMessageSondrix2ApplicationPC_probeAlarm::GenerateEvent(KConnectionToCorvel* link)
{
    // The link reports a failed send under 43000, so the result is returned without a further
    // error entry.
    return link->SendOnCommandConnection(this, kErrorGenerateEvent);
}
