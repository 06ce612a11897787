/*
 * Carries a server ID in the base class's one number and gives it to the proxy as message class
 * 279, with the rule deciding the reply wait and the error code.
 */
#include "api/driver/KMessageDriverProxy2Driver_nextCycle.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_nextCycle, 279, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_NextCycle";

// 27901 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {27900, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {27901, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

KMessageDriverProxy2Driver_nextCycle::KMessageDriverProxy2Driver_nextCycle(uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_nextCycle::GenerateEvent(KT850DriverProxy* proxy)
{
    // The proxy is used unchecked, so the caller must pass one that isn't null.
    return proxy->SendCommand(*this, kRule);
}
