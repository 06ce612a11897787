#ifndef KCORVELVALUEANDTEXT_H
#define KCORVELVALUEANDTEXT_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

#include <string>

// The body of the client's messages that carry a 16-bit value and a text: the value, then the
// text. Body length 4 + the text's length.
class KCorvelValueAndText : public KCorvelClientMessage<KMessageUnsignedShort> {
public:
    std::string& GetText() { return text_; }
    const std::string& GetText() const { return text_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;

protected:
    explicit KCorvelValueAndText(uint16_t value);

private:
    std::string text_;
};

#endif
