/*
 * Sends the command that makes the measuring driver run its tests. The server ID is the base
 * class's value, and GenerateEvent returns what SendCommand reports under kRule.
 */
#include "api/driver/KMessageDriverProxy2Driver_RunUnitTests.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_RunUnitTests, 285, KMessageUnsignedShort)

namespace {

// Used for the two texts that KDriverMessageErrorText builds. The texts of 28502 and 28503 spell
// the class name out themselves, so a new name has to be changed there too.
const char* const kClass = "KMessageDriverProxy2Driver_RunUnitTests";

// All but 28500 are the driver's; registered to be shown when it reports them.
const KErrorRegistrar kErrors[] = {
    {28500, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {28501, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
    {28502, "KMessageDriverProxy2Driver_RunUnitTests::ReactToEvent(): Error. \n \t Invalid DriverProxyServer ID (KMESSAGEDRIVERPROXY2DRIVER_RUNUNITTESTS_REACTTOEVENT_WRONGSERVERID)", 1},
    {28503, "KMessageDriverProxy2Driver_RunUnitTests::ReactToEvent(): Error. \n \t (KMESSAGEDRIVERPROXY2DRIVER_RUNUNITTESTS_REACTTOEVENT_NULLPOINTER)", 0},
};

}

KMessageDriverProxy2Driver_RunUnitTests::KMessageDriverProxy2Driver_RunUnitTests(uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_RunUnitTests::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
