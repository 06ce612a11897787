/*
 * Stores the driver's system information in the message, hands it to the proxy and then answers
 * the driver. Decode fills the record that ReactToEvent passes on, so a message is decoded before
 * it is reacted to.
 */
#include "api/driver/KMessageDriver2DriverProxy_ConnectedDevices.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KMessageDriverProxy2Driver_acknowledgement.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"

K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_ConnectedDevices, 292, KMessage)

namespace {

const char* const kClass = "KMessageDriver2DriverProxy_ConnectedDevices";

// 29201 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {29200, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
    {29201, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
};

}

KMessageDriver2DriverProxy_ConnectedDevices::KMessageDriver2DriverProxy_ConnectedDevices(uint16_t replyTo)
    : KMessage(replyTo)
{
}

int KMessageDriver2DriverProxy_ConnectedDevices::Decode(KMessageReader& reader)
{
    return systemInfo_.Decode(reader);
}

int KMessageDriver2DriverProxy_ConnectedDevices::ReactToEvent(KT850DriverProxy* proxy)
{
    if (proxy->SetConnectedDevices(systemInfo_) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    // The answer goes out only once the proxy has taken the record: if the proxy refuses it, the
    // driver gets no acknowledgement from here and the caller gets 29200.
    KMessageDriverProxy2Driver_acknowledgement acknowledgement(GetMessageNumber());
    if (acknowledgement.GenerateEvent(proxy) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
