/*
 * Tells the measuring driver, through the proxy, that the client is leaving. The server ID in the
 * base class's value says which client it is.
 */
#include "api/driver/KMessageDriverProxy2Driver_exit.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_exit, 272, KMessageUnsignedShort)

namespace {

// 27201 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {27200, KDriverMessageErrorText("KMessageDriverProxy2Driver_exit", "GenerateEvent"), 1},
    {27201, "KMessageDriverProxy2Driver_exit::ReactToEvent(): \n\tThis function always returns this code to make \n\t ReactToAllPendingEvents return immediately\n\t to avoid further access to this netobject \n \t (KMESSAGEDRIVERPROXY2DRIVER_EXIT_DRIVERPROXYQUIT)", 1},
};

}

KMessageDriverProxy2Driver_exit::KMessageDriverProxy2Driver_exit(uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_exit::GenerateEvent(KT850DriverProxy* proxy)
{
    // The rule's wait is 0, so a result of 0 does not show that the driver has acted on the
    // message.
    return proxy->SendCommand(*this, kRule);
}
