/*
 * Allocates the buffers a transport works in, numbers outgoing messages, and converts the header
 * that frames them. A send calls GetNextMessageNumber first and EncodeHeader after it, because the
 * header takes its number from the shared counter. DecodeHeader leaves that counter alone: the
 * numbers it yields are the peer's.
 */
#include "net/KNetObject.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"
#include "socket/KSocketError.h"

#include <algorithm>

namespace {

const KErrorRegistrar kErrors[] = {
    {KNetObject::kErrorNoIncomingData,
     "KNetObject::WaitForIncomingData(): Error \n\t Timeout waiting for incoming message. (KNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT)", 1},
};

// With a maximum of 1000 bytes the buffer holds 5000, and KNetObjectEthernet::Consume moves unread
// bytes to the front only once the write position passes 4000.
const int kReceiveBufferMessages = 5;

}

// receiveBufferSize_ is computed from the clamped member, so maximumMessageLength_ must stay
// declared before it in the class.
KNetObject::KNetObject(int32_t sendBufferSize, int32_t maximumMessageLength, int32_t waitSeconds,
                       int32_t waitMicroseconds)
    : sendBufferSize_(std::max(sendBufferSize, 0)),
      maximumMessageLength_(std::max(maximumMessageLength, 0)),
      receiveBufferSize_(static_cast<std::size_t>(maximumMessageLength_) * kReceiveBufferMessages),
      waitSeconds_(waitSeconds),
      waitMicroseconds_(waitMicroseconds)
{
    sendBuffer_ = std::make_unique<uint8_t[]>(static_cast<std::size_t>(sendBufferSize_));
    receiveBuffer_ = std::make_unique<uint8_t[]>(receiveBufferSize_);
    K_LOG_CONSTRUCTION(kClassNumber, "KNetObject");
    // The socket layer logs the operating system's errors under this key.
    KLogger::RegisterClassName(kSocketErrorClass, "T850_SOCKETERRORBASE");
}

KNetObject::~KNetObject()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

bool KNetObject::WaitForInput(int)
{
    return false;
}

uint16_t KNetObject::GetNextMessageNumber()
{
    // A plain increment would wrap 65535 to 0, which as a reply-to number means no answer.
    messageCounter_ = messageCounter_ == 0xFFFF ? 1 : static_cast<uint16_t>(messageCounter_ + 1);
    return messageCounter_;
}

void KNetObject::EncodeHeader(KMessageWriter& writer, uint16_t totalLength, int16_t classNumber,
                              uint16_t replyTo) const
{
    writer.WriteU16(totalLength);
    writer.WriteI16(classNumber);
    writer.WriteU16(messageCounter_);
    writer.WriteU16(replyTo);
}

// The order of reads must match EncodeHeader. PeekHeader calls this only once eight bytes are
// there.
void KNetObject::DecodeHeader(uint16_t& totalLength, int16_t& classNumber, uint16_t& messageNumber,
                              uint16_t& replyTo, KMessageReader& reader) const
{
    reader.ReadU16(totalLength);
    reader.ReadI16(classNumber);
    reader.ReadU16(messageNumber);
    reader.ReadU16(replyTo);
}
