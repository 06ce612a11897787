#ifndef KMESSAGEBYTE_H
#define KMESSAGEBYTE_H

#include "message/KMessage.h"

// A message whose body is one byte; the classes built on it read and set the value directly.
class KMessageByte : public KMessage {
    K_DECLARE_CLASS(KMessageByte)

public:
    explicit KMessageByte(uint8_t value = 0, uint16_t replyTo = 0);

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

protected:
    uint8_t value_;
};

#endif
