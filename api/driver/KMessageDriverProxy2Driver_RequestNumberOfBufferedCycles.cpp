/*
 * Sends the request for the measuring driver's buffered cycle count, with the server ID as the
 * base class's value. GenerateEvent returns SendCommand's result, not the count; the count reaches
 * the proxy when a KMessageDriver2DriverProxy_numberOfBufferedCycles message reacts to it.
 */
#include "api/driver/KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles, 286, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles";

// 28601 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {28600, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {28601, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles::KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles(
    uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
