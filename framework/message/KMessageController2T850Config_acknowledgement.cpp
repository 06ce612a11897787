/*
 * Ties class number 312 to an acknowledgement; the constructor passes the reply-to number to
 * KMessageAcknowledgement and logs the construction.
 */
#include "message/KMessageController2T850Config_acknowledgement.h"

#include "log/KLogEvents.h"

K_IMPLEMENT_CLASS(KMessageController2T850Config_acknowledgement, 312, KMessageAcknowledgement)

KMessageController2T850Config_acknowledgement::KMessageController2T850Config_acknowledgement(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}
