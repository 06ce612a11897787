/*
 * Sends the initialise command through the proxy. The server ID is the base class's only value, so
 * the class adds no encoding of its own. GenerateEvent passes the message and kRule to SendCommand
 * and returns its result unchanged.
 */
#include "api/driver/KMessageDriverProxy2Driver_Initialise.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_Initialise, 270, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_Initialise";

// 27004 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {27005, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {27004, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

KMessageDriverProxy2Driver_Initialise::KMessageDriverProxy2Driver_Initialise(uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_Initialise::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
