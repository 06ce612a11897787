/*
 * Registers a message class derived from the acknowledgement and logs each construction with
 * number and name.
 */
#include "message/KMessageCamera2T850Config_registerWithDriver.h"

#include "log/KLogEvents.h"

K_IMPLEMENT_CLASS(KMessageCamera2T850Config_registerWithDriver, 306, KMessageAcknowledgement)

KMessageCamera2T850Config_registerWithDriver::KMessageCamera2T850Config_registerWithDriver(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}
