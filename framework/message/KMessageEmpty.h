#ifndef KMESSAGEEMPTY_H
#define KMESSAGEEMPTY_H

#include "message/KMessage.h"

// A message without a body: the base of messages whose class number says it all.
class KMessageEmpty : public KMessage {
    K_DECLARE_CLASS(KMessageEmpty)

public:
    explicit KMessageEmpty(uint16_t replyTo = 0);

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;
};

#endif
