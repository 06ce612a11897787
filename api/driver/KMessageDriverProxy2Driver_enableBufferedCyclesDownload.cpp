/*
 * Sends the command that allows the buffered cycles to be downloaded. It carries no cycles and
 * asks for none by number: the body is just the server ID held by the base class. GenerateEvent
 * returns SendCommand's result as it is.
 */
#include "api/driver/KMessageDriverProxy2Driver_enableBufferedCyclesDownload.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_enableBufferedCyclesDownload, 288, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_enableBufferedCyclesDownload";

// 28801 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {28800, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {28801, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

KMessageDriverProxy2Driver_enableBufferedCyclesDownload::KMessageDriverProxy2Driver_enableBufferedCyclesDownload(
    uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_enableBufferedCyclesDownload::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
