/*
 * Builds a body-less query numbered 445, sends it through the link and, once it is out, leaves its
 * message number there so that an answer can be matched to it.
 */
#include "message/KMessageSondrix2T850Config_driverAlive.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageSondrix2T850Config_driverAlive, 445, KMessageEmpty)

namespace {

// 44501 names a reaction the class does not have.
const KErrorRegistrar kErrors[] = {
    {44500, "KMessageSondrix2T850Config_driverAlive::GenerateEvent(): Error. \n \t (KMESSAGESONDRIX2T850CONFIG_DRIVERALIVE_GENERATEEVENT)", 0},
    {44501, "KMessageSondrix2T850Config_driverAlive::ReactToEvent(): Error. \n \t (KMESSAGESONDRIX2T850CONFIG_DRIVERALIVE_REACTTOEVENT)", 0},
};

}

KMessageSondrix2T850Config_driverAlive::KMessageSondrix2T850Config_driverAlive(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

int KMessageSondrix2T850Config_driverAlive::GenerateEvent(KConnectionToCorvel* link)
{
    const int result = link->SendOnConfigConnection(this, kErrorGenerateEvent);
    // Only a sent query is noted; after a failure the link keeps what it had and the caller gets
    // 44500.
    if (result == 0)
        link->NoteDriverAliveSent(GetMessageNumber());
    return result;
}
