/*
 * Moves one 16-bit number between the message and its wire body, returning the writer's or
 * reader's result.
 */
#include "message/KMessageUnsignedShort.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageUnsignedShort, 155, KMessage)

KMessageUnsignedShort::KMessageUnsignedShort(uint16_t value, uint16_t replyTo)
    : KMessage(replyTo), value_(value)
{
}

uint16_t KMessageUnsignedShort::BodyLength() const
{
    // Must equal what Encode writes: WriteU16 takes exactly two bytes.
    return 2;
}

int KMessageUnsignedShort::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(value_);
    return writer.Result();
}

int KMessageUnsignedShort::Decode(KMessageReader& reader)
{
    reader.ReadU16(value_);
    return reader.Result();
}
