/*
 * Supplies a body-less message that names its two timing points and logs when constructed, and
 * leaves event generation to KMessage.
 */
#include "message/KMessageDriverProxy2T850Config_driverAlive.h"

#include "log/KLogEvents.h"
#include "log/KLogger.h"

// The bare form of the probe process and the launcher.

K_IMPLEMENT_CLASS(KMessageDriverProxy2T850Config_driverAlive, 342, KMessageEmpty)

KMessageDriverProxy2T850Config_driverAlive::KMessageDriverProxy2T850Config_driverAlive(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    KLogger::RegisterTimingPointName(classInfo.classNumber, 0, "ReactToEvent()");
    KLogger::RegisterTimingPointName(classInfo.classNumber, 1, "GenerateEvent()");
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

int KMessageDriverProxy2T850Config_driverAlive::GenerateEvent(KT850DriverProxy* proxy)
{
    // The shared header declares this override, so the bare form must define it even though it
    // adds nothing.
    return KMessage::GenerateEvent(proxy);
}
