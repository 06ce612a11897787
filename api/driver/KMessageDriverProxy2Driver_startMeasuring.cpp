/*
 * Provides the start command, class 273, as a server ID in the base's number, passed on to the
 * proxy with its rule.
 */
#include "api/driver/KMessageDriverProxy2Driver_startMeasuring.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_startMeasuring, 273, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_StartMeasuring";

// 27300 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {27301, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {27300, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

KMessageDriverProxy2Driver_startMeasuring::KMessageDriverProxy2Driver_startMeasuring(uint16_t serverID,
                                                                                     uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_startMeasuring::GenerateEvent(KT850DriverProxy* proxy)
{
    // The rule names 27301, not 27300: in this class the round number belongs to the driver's
    // ReactToEvent, the reverse of classes such as resume, where 27800 is GenerateEvent's.
    return proxy->SendCommand(*this, kRule);
}
