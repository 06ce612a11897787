/*
 * Wraps a server ID as message class 1290 and lets the proxy send it under the class's rule, whose
 * error code is the first one registered here.
 */
#include "api/driver/KMessageDriverProxy2Driver_getLastError.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_getLastError, 1290, KMessageUnsignedShort)

namespace {

// The codes built on this class's number, 1290 * 100 = 129000, exceed 65535 and so don't fit a
// uint16_t.
const char* const kClass = "KMessageDriverProxy2Driver_getLastError";

// 129001 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {129000, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {129001, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

KMessageDriverProxy2Driver_getLastError::KMessageDriverProxy2Driver_getLastError(uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_getLastError::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
