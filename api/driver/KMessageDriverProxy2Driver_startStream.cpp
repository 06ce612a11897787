/*
 * Sends the stream request, class 275, by giving the proxy a message that holds just the server
 * ID, along with the rule for its reply.
 */
#include "api/driver/KMessageDriverProxy2Driver_startStream.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_startStream, 275, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_StartStream";

// 27500 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {27501, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {27500, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

KMessageDriverProxy2Driver_startStream::KMessageDriverProxy2Driver_startStream(uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_startStream::GenerateEvent(KT850DriverProxy* proxy)
{
    // A failure here is 27501; 27500 is kept for the driver's own report, so the two tell which
    // side failed.
    return proxy->SendCommand(*this, kRule);
}
