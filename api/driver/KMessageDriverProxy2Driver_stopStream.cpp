/*
 * Asks the proxy to send class 276 with the server ID as its body, the counterpart of startStream.
 */
#include "api/driver/KMessageDriverProxy2Driver_stopStream.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_stopStream, 276, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_StopStream";

// 27600 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {27601, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {27600, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

KMessageDriverProxy2Driver_stopStream::KMessageDriverProxy2Driver_stopStream(uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_stopStream::GenerateEvent(KT850DriverProxy* proxy)
{
    // As with stopMeasuring, the rule needs the long reply wait; copying startStream's rule would
    // bring in the shorter wait and the wrong error code.
    return proxy->SendCommand(*this, kRule);
}
