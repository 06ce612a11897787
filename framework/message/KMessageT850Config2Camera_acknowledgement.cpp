/*
 * Gives this acknowledgement class number 305 and logs each construction; it adds no other
 * behaviour to KMessageAcknowledgement.
 */
#include "message/KMessageT850Config2Camera_acknowledgement.h"

#include "log/KLogEvents.h"

K_IMPLEMENT_CLASS(KMessageT850Config2Camera_acknowledgement, 305, KMessageAcknowledgement)

KMessageT850Config2Camera_acknowledgement::KMessageT850Config2Camera_acknowledgement(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}
