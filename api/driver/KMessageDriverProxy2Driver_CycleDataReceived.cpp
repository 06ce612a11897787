/*
 * Sends the measuring driver a count of received cycles together with the server ID. The count is
 * the base class's value and the ID is kept here, so Encode and Decode are overridden to move both
 * in the same order. GenerateEvent leaves the sending to the proxy, under kRule.
 */
#include "api/driver/KMessageDriverProxy2Driver_CycleDataReceived.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_CycleDataReceived, 280, KMessageUnsignedShort)

namespace {

// Nothing here reads the array; constructing its entry at static initialisation is what registers
// the text for 28001, the code in kRule.
const KErrorRegistrar kErrors[] = {
    {28001, KDriverMessageErrorText("KMessageDriverProxy2Driver_CycleDataReceived", "GenerateEvent"), 0},
};

}

KMessageDriverProxy2Driver_CycleDataReceived::KMessageDriverProxy2Driver_CycleDataReceived(uint16_t value,
                                                                                           uint16_t serverID,
                                                                                           uint16_t replyTo)
    : KMessageUnsignedShort(value, replyTo), serverID_(serverID)
{
}

int KMessageDriverProxy2Driver_CycleDataReceived::Encode(KMessageWriter& writer) const
{
    // The two 16-bit writes make up the 4 bytes that BodyLength states. Their own results are not
    // looked at, because writer.Result() is returned for both.
    writer.WriteU16(value_);
    writer.WriteU16(serverID_);
    return writer.Result();
}

int KMessageDriverProxy2Driver_CycleDataReceived::Decode(KMessageReader& reader)
{
    reader.ReadU16(value_);
    reader.ReadU16(serverID_);
    return reader.Result();
}

int KMessageDriverProxy2Driver_CycleDataReceived::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
