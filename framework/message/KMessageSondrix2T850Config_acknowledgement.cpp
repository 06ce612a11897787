/*
 * Builds an acknowledgement numbered 444 and sends it through the link it is given. The error
 * texts are registered from a static table, apart from any message object.
 */
#include "message/KMessageSondrix2T850Config_acknowledgement.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageSondrix2T850Config_acknowledgement, 444, KMessageAcknowledgement)

namespace {

// 44401 names a reaction the class does not have.
const KErrorRegistrar kErrors[] = {
    {44400, "KMessageSondrix2T850Config_acknowledgement::GenerateEvent(): Error. \n \t (KMESSAGESONDRIX2T850CONFIG_ACKNOWLEDGEMENT_GENERATEEVENT)", 0},
    {44401, "KMessageSondrix2T850Config_acknowledgement::ReactToEvent(): Error. \n \t (KMESSAGESONDRIX2T850CONFIG_ACKNOWLEDGEMENT_REACTTOEVENT)", 0},
};

}

KMessageSondrix2T850Config_acknowledgement::KMessageSondrix2T850Config_acknowledgement(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

int KMessageSondrix2T850Config_acknowledgement::GenerateEvent(KConnectionToCorvel* link)
{
    // The error number goes along with the message, so a failed send comes back as 44400; the link
    // must not be null.
    return link->SendOnConfigConnection(this, kErrorGenerateEvent);
}
