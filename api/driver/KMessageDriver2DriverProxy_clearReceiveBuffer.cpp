#include "api/driver/KMessageDriver2DriverProxy_clearReceiveBuffer.h"

#include "api/data/KCycleData.h"
#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"

K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_clearReceiveBuffer, 296, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriver2DriverProxy_clearReceiveBuffer";

// 29601 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {29600, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
    {29601, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
};

}

KMessageDriver2DriverProxy_clearReceiveBuffer::KMessageDriver2DriverProxy_clearReceiveBuffer(uint16_t cycleNumber,
                                                                                             uint16_t replyTo)
    : KMessageUnsignedShort(cycleNumber, replyTo)
{
}

int KMessageDriver2DriverProxy_clearReceiveBuffer::ReactToEvent(KT850DriverProxy* proxy)
{
    // The object is looked up after every read: reading never keeps a stale one. The notice
    // comes on another connection than the cycles: a poll may have dropped the cycle it names,
    // or read past it, before it came. Then nothing is left to read, and reading on would take
    // a later poll's cycle or wait for one that never comes.
    for (const KCycleData* cycle = proxy->GetCycleObject(0);
         cycle && cycle->GetCycleNumber() != value_ && !proxy->HasTakenCycle(value_);
         cycle = proxy->GetCycleObject(0)) {
        if (proxy->ReadCycleData() != 0)
            return K_CASCADE_ERROR(kErrorReactToEvent);
    }
    return 0;
}
