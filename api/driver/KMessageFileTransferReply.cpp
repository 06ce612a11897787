/*
 * Moves two u32 values to and from a fixed body of 8 bytes.
 */
#include "api/driver/KMessageFileTransferReply.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageFileTransferReply, 156, KMessage)

KMessageFileTransferReply::KMessageFileTransferReply()
    : KMessage(0)
{
}

uint16_t KMessageFileTransferReply::BodyLength() const
{
    return 8;
}

int KMessageFileTransferReply::Encode(KMessageWriter& writer) const
{
    writer.WriteU32(second_);
    writer.WriteU32(first_);
    return writer.Result();
}

int KMessageFileTransferReply::Decode(KMessageReader& reader)
{
    // The second value comes first, as in Encode; swapping the reads in one method alone would
    // exchange the two values.
    reader.ReadU32(second_);
    reader.ReadU32(first_);
    return reader.Result();
}
