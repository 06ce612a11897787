/*
 * Writes two 16-bit values as the body; the fixed length of 4 must change with any field added to
 * Encode.
 */
#include "launcher/corvel/KCorvelInputAction.h"

#include "message/KMessageWriter.h"

KCorvelInputAction::KCorvelInputAction()
    : KCorvelClientMessage<KMessageUnsignedShort>(0, 0)
{
}

uint16_t KCorvelInputAction::BodyLength() const
{
    return 4;
}

int KCorvelInputAction::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(value_);
    writer.WriteU16(secondValue_);
    return writer.Result();
}
