/*
 * Writes three 16-bit values and a text as the body, with B ahead of A.
 */
#include "launcher/corvel/KCorvelOutputAction.h"

#include "message/KMessageWriter.h"

KCorvelOutputAction::KCorvelOutputAction()
    : KCorvelClientMessage<KMessageUnsignedShort>(0, 0)
{
}

uint16_t KCorvelOutputAction::BodyLength() const
{
    // The 6 covers the three 16-bit values; a text of 5 bytes adds 2 + 5, giving 13.
    return ClampBodyLength(6 + WireSize(text_));
}

int KCorvelOutputAction::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(value_);
    writer.WriteU16(memberB_);
    writer.WriteU16(memberA_);
    writer.WriteString(text_);
    return writer.Result();
}
