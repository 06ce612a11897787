#ifndef KCORVELINPUTACTION_H
#define KCORVELINPUTACTION_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

// The body of the client's input actions: the basic message's 16-bit value, then a second
// 16-bit value; 4 bytes.
class KCorvelInputAction : public KCorvelClientMessage<KMessageUnsignedShort> {
public:
    uint16_t& GetSecondValue() { return secondValue_; }
    uint16_t GetSecondValue() const { return secondValue_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;

protected:
    KCorvelInputAction();

private:
    uint16_t secondValue_ = 0;
};

#endif
