#include "message/KMessageT850Config2DriverProxy_acknowledgement.h"

#include "log/KLogEvents.h"

K_IMPLEMENT_CLASS(KMessageT850Config2DriverProxy_acknowledgement, 340, KMessageAcknowledgement)

KMessageT850Config2DriverProxy_acknowledgement::KMessageT850Config2DriverProxy_acknowledgement(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}
