/*
 * Carries the measuring driver's count of buffered cycles to the proxy. KMessageUnsignedLong holds
 * the count as its value, and ReactToEvent adds the one step of its own: it passes on the count
 * and the reply-to number together.
 */
#include "api/driver/KMessageDriver2DriverProxy_numberOfBufferedCycles.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_numberOfBufferedCycles, 299, KMessageUnsignedLong)

namespace {

// The driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {29900, KDriverMessageErrorText("KMessageDriver2DriverProxy_numberOfBufferedCycles", "GenerateEvent"), 0},
};

}

KMessageDriver2DriverProxy_numberOfBufferedCycles::KMessageDriver2DriverProxy_numberOfBufferedCycles(uint32_t count,
                                                                                                     uint16_t replyTo)
    : KMessageUnsignedLong(count, replyTo)
{
}

int KMessageDriver2DriverProxy_numberOfBufferedCycles::ReactToEvent(KT850DriverProxy* proxy)
{
    // The result is 0 in every case; nothing that SetNumberOfBufferedCycles might return is looked
    // at.
    proxy->SetNumberOfBufferedCycles(value_, GetReplyToNumber());
    return 0;
}
