/*
 * Builds a command of class 287 around one unsigned short, the server ID, which the base class
 * stores; GenerateEvent only passes the message and its rule to the proxy and returns the proxy's
 * result.
 */
#include "api/driver/KMessageDriverProxy2Driver_getBufferedCycleData.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_getBufferedCycleData, 287, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_getBufferedCycleData";

// 28701 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {28700, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {28701, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

KMessageDriverProxy2Driver_getBufferedCycleData::KMessageDriverProxy2Driver_getBufferedCycleData(uint16_t serverID,
                                                                                                 uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_getBufferedCycleData::GenerateEvent(KT850DriverProxy* proxy)
{
    // The rule carries 28700, so that code and the GenerateEvent entry in the table must change
    // together.
    return proxy->SendCommand(*this, kRule);
}
