/*
 * Declares a message that holds one 16-bit number and sends it as its whole body.
 */
#ifndef KMESSAGEUNSIGNEDSHORT_H
#define KMESSAGEUNSIGNEDSHORT_H

#include "message/KMessage.h"

// A message whose body is one 16-bit value.
class KMessageUnsignedShort : public KMessage {
    K_DECLARE_CLASS(KMessageUnsignedShort)

public:
    explicit KMessageUnsignedShort(uint16_t value = 0, uint16_t replyTo = 0);

    // Changing the value through this reference changes what a later Encode sends.
    uint16_t& GetValue() { return value_; }
    uint16_t GetValue() const { return value_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

protected:
    uint16_t value_;
};

#endif
