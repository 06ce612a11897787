/*
 * Moves one 32-bit number between the message and its wire body, returning the writer's or
 * reader's result.
 */
#include "message/KMessageUnsignedLong.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageUnsignedLong, 159, KMessage)

KMessageUnsignedLong::KMessageUnsignedLong(uint32_t value, uint16_t replyTo)
    : KMessage(replyTo), value_(value)
{
}

uint16_t KMessageUnsignedLong::BodyLength() const
{
    // Must equal what Encode writes: WriteU32 takes exactly four bytes.
    return 4;
}

int KMessageUnsignedLong::Encode(KMessageWriter& writer) const
{
    writer.WriteU32(value_);
    return writer.Result();
}

int KMessageUnsignedLong::Decode(KMessageReader& reader)
{
    reader.ReadU32(value_);
    return reader.Result();
}
