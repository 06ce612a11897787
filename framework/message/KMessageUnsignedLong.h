/*
 * Declares a message that holds one 32-bit number and sends it as its whole body.
 */
#ifndef KMESSAGEUNSIGNEDLONG_H
#define KMESSAGEUNSIGNEDLONG_H

#include "message/KMessage.h"

// A message whose body is one 32-bit value.
class KMessageUnsignedLong : public KMessage {
    K_DECLARE_CLASS(KMessageUnsignedLong)

public:
    explicit KMessageUnsignedLong(uint32_t value = 0, uint16_t replyTo = 0);

    // Changing the value through this reference changes what a later Encode sends.
    uint32_t& GetValue() { return value_; }
    uint32_t GetValue() const { return value_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

protected:
    uint32_t value_;
};

#endif
