/*
 * Sends the measuring driver a file transfer request addressed to one camera of one controller.
 * The class puts three 16-bit fields in front of the body that KMessageFileTransfer already knows
 * how to measure, write and read, and each override handles those fields itself before or after
 * calling the base version.
 */
#include "api/driver/KMessageDriverProxy2Driver_fileTransferCamera.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_fileTransferCamera, 283, KMessageFileTransfer)

namespace {

const char* const kClass = "KMessageDriverProxy2Driver_FileTransferCamera";

// 28301 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {28300, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {28301, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
};

// Three 16-bit fields, 3 x 2 = 6. A field added to Encode and Decode has to be counted here as
// well, or BodyLength no longer matches what is written.
constexpr uint16_t kLeadingBytes = 6;

}

KMessageDriverProxy2Driver_fileTransferCamera::KMessageDriverProxy2Driver_fileTransferCamera() = default;

KMessageDriverProxy2Driver_fileTransferCamera::KMessageDriverProxy2Driver_fileTransferCamera(
    uint16_t serverID, uint16_t controllerIndex, uint16_t cameraIndex, uint32_t transferType,
    const std::string& sourcePath, const std::string& destinationPath, uint32_t size)
    : KMessageFileTransfer(transferType, sourcePath, destinationPath, size), serverID_(serverID),
      controllerIndex_(controllerIndex), cameraIndex_(cameraIndex)
{
}

uint16_t KMessageDriverProxy2Driver_fileTransferCamera::BodyLength() const
{
    // Added as size_t: a base length of 65533 plus 6 is 65539, which 16 bits would wrap to 3
    // before the clamp.
    return ClampBodyLength(static_cast<std::size_t>(KMessageFileTransfer::BodyLength()) + kLeadingBytes);
}

int KMessageDriverProxy2Driver_fileTransferCamera::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(serverID_);
    writer.WriteU16(controllerIndex_);
    writer.WriteU16(cameraIndex_);
    // One check covers the three writes; the transfer's description is not begun if they failed.
    if (writer.Failed())
        return writer.Result();
    return KMessageFileTransfer::Encode(writer);
}

int KMessageDriverProxy2Driver_fileTransferCamera::Decode(KMessageReader& reader)
{
    reader.ReadU16(serverID_);
    reader.ReadU16(controllerIndex_);
    reader.ReadU16(cameraIndex_);
    // When the leading fields cannot be read, the base Decode is not reached and the transfer's
    // description stays as it was.
    if (reader.Failed())
        return reader.Result();
    return KMessageFileTransfer::Decode(reader);
}

int KMessageDriverProxy2Driver_fileTransferCamera::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
