/*
 * Ties class number 311 to a message built on KMessageAcknowledgement; the constructor forwards
 * the reply-to number and logs the construction.
 */
#include "message/KMessageController2T850Config_registerWithDriver.h"

#include "log/KLogEvents.h"

K_IMPLEMENT_CLASS(KMessageController2T850Config_registerWithDriver, 311, KMessageAcknowledgement)

KMessageController2T850Config_registerWithDriver::KMessageController2T850Config_registerWithDriver(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}
