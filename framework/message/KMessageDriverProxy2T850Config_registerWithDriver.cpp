#include "message/KMessageDriverProxy2T850Config_registerWithDriver.h"

#include "log/KLogEvents.h"
#include "log/KLogger.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2T850Config_registerWithDriver, 341, KMessageAcknowledgement)

KMessageDriverProxy2T850Config_registerWithDriver::KMessageDriverProxy2T850Config_registerWithDriver(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    KLogger::RegisterTimingPointName(classInfo.classNumber, 0, "ReactToEvent()");
    KLogger::RegisterTimingPointName(classInfo.classNumber, 1, "GenerateEvent()");
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}
