/*
 * Hands the server ID received from the measuring driver to the proxy. The base class holds the ID
 * as its 16-bit value; ReactToEvent passes on that value alone, without the reply-to number, and
 * returns 0.
 */
#include "api/driver/KMessageDriver2DriverProxy_serverID.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_serverID, 293, KMessageUnsignedShort)

namespace {

// The driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {29300, KDriverMessageErrorText("KMessageDriver2DriverProxy_serverID", "GenerateEvent"), 0},
};

}

KMessageDriver2DriverProxy_serverID::KMessageDriver2DriverProxy_serverID(uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriver2DriverProxy_serverID::ReactToEvent(KT850DriverProxy* proxy)
{
    proxy->SetServerID(value_);
    return 0;
}
