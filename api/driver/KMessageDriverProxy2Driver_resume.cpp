/*
 * Supplies the resume command, class 278: the base class keeps the server ID as its value, and the
 * proxy does the sending.
 */
#include "api/driver/KMessageDriverProxy2Driver_resume.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_resume, 278, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_Resume";

// 27801 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {27800, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {27801, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

// The server ID goes into the base's value and is not stored a second time, unlike in the shutdown
// command.
KMessageDriverProxy2Driver_resume::KMessageDriverProxy2Driver_resume(uint16_t serverID, uint16_t replyTo)
    : KMessageUnsignedShort(serverID, replyTo)
{
}

int KMessageDriverProxy2Driver_resume::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
