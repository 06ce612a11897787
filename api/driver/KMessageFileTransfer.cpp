/*
 * Stores a transfer's kind, two paths and size, and turns them into a message body and back. The
 * paths are held as KMessageString objects, which write and read their own length prefixes.
 */
#include "api/driver/KMessageFileTransfer.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageFileTransfer, 154, KMessage)

KMessageFileTransfer::KMessageFileTransfer()
    : KMessageFileTransfer(0, std::string(), std::string(), 0)
{
}

KMessageFileTransfer::KMessageFileTransfer(uint32_t transferType, const std::string& sourcePath,
                                           const std::string& destinationPath, uint32_t size)
    : KMessage(0),
      transferType_(transferType),
      sourcePath_(std::make_unique<KMessageString>(sourcePath, 0)),
      destinationPath_(std::make_unique<KMessageString>(destinationPath, 0)),
      size_(size)
{
}

KMessageFileTransfer::~KMessageFileTransfer() = default;

uint16_t KMessageFileTransfer::BodyLength() const
{
    // The 8 is the two u32 fields; with both paths empty the body is 8 + 2 + 2 = 12 bytes.
    return ClampBodyLength(8u + sourcePath_->BodyLength() + destinationPath_->BodyLength());
}

int KMessageFileTransfer::Encode(KMessageWriter& writer) const
{
    writer.WriteU32(transferType_);
    sourcePath_->Encode(writer);
    destinationPath_->Encode(writer);
    writer.WriteU32(size_);
    return writer.Result();
}

int KMessageFileTransfer::Decode(KMessageReader& reader)
{
    reader.ReadU32(transferType_);
    sourcePath_->Decode(reader);
    destinationPath_->Decode(reader);
    // The size has no fixed offset: after paths of 3 and 5 bytes it starts at 4 + 5 + 7 = 16, so
    // both texts must be read first.
    reader.ReadU32(size_);
    return reader.Result();
}
