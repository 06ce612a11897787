/*
 * Gives the acknowledgement class number 340, logs its construction and adds no reaction of its
 * own.
 */
#include "message/KMessageT850Config2DriverProxy_acknowledgement.h"

#include "log/KLogEvents.h"

// The bare form of the probe process and the launcher.

K_IMPLEMENT_CLASS(KMessageT850Config2DriverProxy_acknowledgement, 340, KMessageAcknowledgement)

KMessageT850Config2DriverProxy_acknowledgement::KMessageT850Config2DriverProxy_acknowledgement(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

int KMessageT850Config2DriverProxy_acknowledgement::ReactToEvent(KT850DriverProxy* proxy)
{
    // The qualified call is not virtual, so it cannot dispatch back to this override.
    return KMessage::ReactToEvent(proxy);
}
