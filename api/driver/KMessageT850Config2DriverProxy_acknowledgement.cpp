#include "message/KMessageT850Config2DriverProxy_acknowledgement.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "net/KNetObjectEthernetUDP.h"

// The client API's form: an answer to the proxy's query names a driver.

K_IMPLEMENT_CLASS(KMessageT850Config2DriverProxy_acknowledgement, 340, KMessageAcknowledgement)

namespace {

// The driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {34000, KDriverMessageErrorText("KMessageT850Config2DriverProxy_acknowledgement", "GenerateEvent"), 0},
};

}

KMessageT850Config2DriverProxy_acknowledgement::KMessageT850Config2DriverProxy_acknowledgement(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

int KMessageT850Config2DriverProxy_acknowledgement::ReactToEvent(KT850DriverProxy* proxy)
{
    // Anyone can send a datagram to the configuration connection: only an answer to the
    // proxy's own query may name a driver.
    const KNetObjectEthernetUDP* connection = proxy->GetConfigConnection();
    if (connection && proxy->AnswersDriverAlive(GetReplyToNumber()))
        proxy->AddDetectedDriver(connection->GetSenderAddress());
    return 0;
}
