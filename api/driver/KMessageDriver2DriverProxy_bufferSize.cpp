/*
 * Registers message class 298, a single unsigned value that the base class holds and the reaction
 * hands to the proxy.
 */
#include "api/driver/KMessageDriver2DriverProxy_bufferSize.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_bufferSize, 298, KMessageUnsignedLong)

namespace {

// The driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {29800, KDriverMessageErrorText("KMessageDriver2DriverProxy_bufferSize", "GenerateEvent"), 0},
};

}

KMessageDriver2DriverProxy_bufferSize::KMessageDriver2DriverProxy_bufferSize(uint32_t size, uint16_t replyTo)
    : KMessageUnsignedLong(size, replyTo)
{
}

int KMessageDriver2DriverProxy_bufferSize::ReactToEvent(KT850DriverProxy* proxy)
{
    // The value is passed on as it stands, zero included, and the reaction has no failure to
    // report.
    proxy->SetBufferSize(value_);
    return 0;
}
