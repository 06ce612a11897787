#ifndef KCORVELSUBSCRIPTION_H
#define KCORVELSUBSCRIPTION_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

// The body of the client's subscriptions: the basic message's 16-bit value, then a 32-bit
// value; 6 bytes. A subscription to a channel adds a 16-bit field after them.
class KCorvelSubscription : public KCorvelClientMessage<KMessageUnsignedShort> {
public:
    uint32_t& GetLongValue() { return longValue_; }
    uint32_t GetLongValue() const { return longValue_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;

protected:
    KCorvelSubscription(uint32_t longValue, uint16_t value);

private:
    uint32_t longValue_;
};

#endif
