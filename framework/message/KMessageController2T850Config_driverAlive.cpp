/*
 * Ties class number 313 to a message that takes its empty body from KMessageEmpty and logs its
 * construction.
 */
#include "message/KMessageController2T850Config_driverAlive.h"

#include "log/KLogEvents.h"

K_IMPLEMENT_CLASS(KMessageController2T850Config_driverAlive, 313, KMessageEmpty)

KMessageController2T850Config_driverAlive::KMessageController2T850Config_driverAlive(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}
