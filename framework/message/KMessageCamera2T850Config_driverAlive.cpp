/*
 * Registers a bodiless message class and logs each construction with its number and its name.
 */
#include "message/KMessageCamera2T850Config_driverAlive.h"

#include "log/KLogEvents.h"

K_IMPLEMENT_CLASS(KMessageCamera2T850Config_driverAlive, 308, KMessageEmpty)

KMessageCamera2T850Config_driverAlive::KMessageCamera2T850Config_driverAlive(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}
