/*
 * Carries one text as the whole message body; the announced length and the encoded bytes must
 * agree, length prefix included.
 */
#include "message/KMessageString.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <ostream>

K_IMPLEMENT_CLASS(KMessageString, 153, KMessage)

KMessageString::KMessageString(uint16_t replyTo)
    : KMessage(replyTo)
{
}

KMessageString::KMessageString(const std::string& text, uint16_t replyTo)
    : KMessage(replyTo), text_(text)
{
}

void KMessageString::Print(std::ostream& out) const
{
    out << '\n' << text_;
}

uint16_t KMessageString::BodyLength() const
{
    // A text of 65534 bytes needs 65536 with its prefix, more than 16 bits hold, hence the clamp.
    return ClampBodyLength(WireSize(text_));
}

int KMessageString::Encode(KMessageWriter& writer) const
{
    writer.WriteString(text_);
    return writer.Result();
}

int KMessageString::Decode(KMessageReader& reader)
{
    reader.ReadString(text_);
    return reader.Result();
}
