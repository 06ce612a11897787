/*
 * Extends the one-number message to two numbers, the shutdown argument and the server ID, and
 * sends them through the proxy. Encode and Decode replace the base's versions and must keep the
 * same field order.
 */
#include "api/driver/KMessageDriverProxy2Driver_shutdown.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_shutdown, 277, KMessageUnsignedShort)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_ShutDown";

// 27701 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {27700, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {27701, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

}

// The base's value holds the argument here, not the server ID as in the sibling commands, so the
// server ID needs its own member.
KMessageDriverProxy2Driver_shutdown::KMessageDriverProxy2Driver_shutdown(uint16_t value, uint16_t serverID,
                                                                         uint16_t replyTo)
    : KMessageUnsignedShort(value, replyTo), serverID_(serverID)
{
}

int KMessageDriverProxy2Driver_shutdown::Encode(KMessageWriter& writer) const
{
    // With value 1 and server ID 7 this writes 1, then 7: the 4 bytes that BodyLength promises.
    writer.WriteU16(value_);
    writer.WriteU16(serverID_);
    return writer.Result();
}

int KMessageDriverProxy2Driver_shutdown::Decode(KMessageReader& reader)
{
    reader.ReadU16(value_);
    reader.ReadU16(serverID_);
    return reader.Result();
}

int KMessageDriverProxy2Driver_shutdown::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
