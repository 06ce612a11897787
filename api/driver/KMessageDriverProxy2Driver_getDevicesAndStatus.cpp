/*
 * Forms the device query from the base class's single number, here the server ID, and leaves both
 * sending and answer handling to the proxy's SendCommand. The error table covers the driver's side
 * too, so a code that it reports has a text here.
 */
#include "api/driver/KMessageDriverProxy2Driver_getDevicesAndStatus.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

// The error codes follow from the class number: 281 * 100 = 28100, and the table runs on from
// there to 28103.
K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_getDevicesAndStatus, 281, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_getDevicesAndStatus";

// All but 28100 are the driver's; registered to be shown when it reports them.
const KErrorRegistrar kErrors[] = {
    {28100, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {28101, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
    {28102, "KMessageDriverProxy2Driver_getDevicesAndStatus::ReactToEvent(): Error. \n \t (KMESSAGEDRIVERPROXY2DRIVER_GETDEVICESANDSTATUS_REACTTOEVENT_NULLPOINTER)", 0},
    {28103, KDriverMessageErrorText(kClass, "ReactToEvent", "_WRONGSERVERID"), 1},
};

}

KMessageDriverProxy2Driver_getDevicesAndStatus::KMessageDriverProxy2Driver_getDevicesAndStatus(uint16_t serverID,
                                                                                               uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_getDevicesAndStatus::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
