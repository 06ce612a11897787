/*
 * Implements a body of zero bytes: encoding and decoding succeed at once without touching writer
 * or reader.
 */
#include "message/KMessageEmpty.h"

K_IMPLEMENT_CLASS(KMessageEmpty, 151, KMessage)

KMessageEmpty::KMessageEmpty(uint16_t replyTo)
    : KMessage(replyTo)
{
}

uint16_t KMessageEmpty::BodyLength() const
{
    return 0;
}

int KMessageEmpty::Encode(KMessageWriter&) const
{
    return 0;
}

int KMessageEmpty::Decode(KMessageReader&)
{
    return 0;
}
