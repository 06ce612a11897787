/*
 * Sends the stop command, class 274, through the proxy, with the server ID as the base's value.
 */
#include "api/driver/KMessageDriverProxy2Driver_stopMeasuring.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_stopMeasuring, 274, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_StopMeasuring";

// 27400 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {27401, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {27400, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

KMessageDriverProxy2Driver_stopMeasuring::KMessageDriverProxy2Driver_stopMeasuring(uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_stopMeasuring::GenerateEvent(KT850DriverProxy* proxy)
{
    // The rule takes the long reply wait where startMeasuring takes the ordinary one; the shorter
    // wait could run out while the driver is still stopping.
    return proxy->SendCommand(*this, kRule);
}
