#include "message/KMessageDriverProxy2T850Config_driverAlive.h"

#include "log/KLogEvents.h"
#include "log/KLogger.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2T850Config_driverAlive, 342, KMessageEmpty)

KMessageDriverProxy2T850Config_driverAlive::KMessageDriverProxy2T850Config_driverAlive(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    KLogger::RegisterTimingPointName(classInfo.classNumber, 0, "ReactToEvent()");
    KLogger::RegisterTimingPointName(classInfo.classNumber, 1, "GenerateEvent()");
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}
