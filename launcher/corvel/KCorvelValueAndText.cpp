/*
 * Sizes and writes a body made of a 16-bit value and a text.
 */
#include "launcher/corvel/KCorvelValueAndText.h"

#include "message/KMessageWriter.h"

KCorvelValueAndText::KCorvelValueAndText(uint16_t value)
    : KCorvelClientMessage<KMessageUnsignedShort>(value, 0)
{
}

uint16_t KCorvelValueAndText::BodyLength() const
{
    // WireSize counts 2 bytes besides the characters, so a 10-character text gives 2 + 12 = 14.
    return ClampBodyLength(2 + WireSize(text_));
}

int KCorvelValueAndText::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(value_);
    writer.WriteString(text_);
    return writer.Result();
}
