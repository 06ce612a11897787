/*
 * Sizes and writes the fixed-size body that the client's subscriptions share.
 */
#include "launcher/corvel/KCorvelSubscription.h"

#include "message/KMessageWriter.h"

KCorvelSubscription::KCorvelSubscription(uint32_t longValue, uint16_t value)
    : KCorvelClientMessage<KMessageUnsignedShort>(value, 0), longValue_(longValue)
{
}

uint16_t KCorvelSubscription::BodyLength() const
{
    // 2 bytes for value_ plus 4 for longValue_; must match what Encode writes.
    return 6;
}

int KCorvelSubscription::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(value_);
    writer.WriteU32(longValue_);
    return writer.Result();
}
