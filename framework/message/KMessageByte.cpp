/*
 * Carries a single byte as the whole body, reporting the reader's or writer's result as its own.
 */
#include "message/KMessageByte.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageByte, 157, KMessage)

KMessageByte::KMessageByte(uint8_t value, uint16_t replyTo)
    : KMessage(replyTo), value_(value)
{
}

uint16_t KMessageByte::BodyLength() const
{
    return 1;
}

int KMessageByte::Encode(KMessageWriter& writer) const
{
    writer.WriteU8(value_);
    return writer.Result();
}

int KMessageByte::Decode(KMessageReader& reader)
{
    reader.ReadU8(value_);
    return reader.Result();
}
