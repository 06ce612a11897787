/*
 * Puts a server ID and a controller index in front of an inherited file-transfer description and
 * hands the whole to the driver proxy as message class 282. The length, the encoder and the
 * decoder treat the two leading numbers here and leave the rest to KMessageFileTransfer, so a
 * change to the leading part has to be made in all three.
 */
#include "api/driver/KMessageDriverProxy2Driver_fileTransferController.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_fileTransferController, 282, KMessageFileTransfer)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_FileTransferController";

// 28201 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {28200, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {28201, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

// Two u16 fields of 2 bytes; must grow with whatever Encode writes ahead of the description.
constexpr uint16_t kLeadingBytes = 4;

}

KMessageDriverProxy2Driver_fileTransferController::KMessageDriverProxy2Driver_fileTransferController() = default;

KMessageDriverProxy2Driver_fileTransferController::KMessageDriverProxy2Driver_fileTransferController(
    uint16_t serverID, uint16_t controllerIndex, uint32_t transferType,
    const std::string& sourcePath, const std::string& destinationPath, uint32_t size)
    : KMessageFileTransfer(transferType, sourcePath, destinationPath, size), serverID_(serverID),
      controllerIndex_(controllerIndex)
{
}

uint16_t KMessageDriverProxy2Driver_fileTransferController::BodyLength() const
{
    // Paths of 3 and 5 bytes give an inherited length of 8 + 5 + 7 = 20, hence 24 here. Added as
    // size_t, a sum above 65535 reaches the clamp whole.
    return ClampBodyLength(static_cast<std::size_t>(KMessageFileTransfer::BodyLength()) + kLeadingBytes);
}

int KMessageDriverProxy2Driver_fileTransferController::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(serverID_);
    writer.WriteU16(controllerIndex_);
    if (writer.Failed())
        return writer.Result();
    return KMessageFileTransfer::Encode(writer);
}

int KMessageDriverProxy2Driver_fileTransferController::Decode(KMessageReader& reader)
{
    reader.ReadU16(serverID_);
    reader.ReadU16(controllerIndex_);
    // A body too short for the leading numbers ends here, with the description left as it was.
    if (reader.Failed())
        return reader.Result();
    return KMessageFileTransfer::Decode(reader);
}

int KMessageDriverProxy2Driver_fileTransferController::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
