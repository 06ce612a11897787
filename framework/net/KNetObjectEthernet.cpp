#include "net/KNetObjectEthernet.h"

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "message/KMessage.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"
#include "net/KNetSystem.h"
#include "socket/KSocket.h"
#include "socket/KSocketError.h"
#include "util/KTime.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// 2101 and 2108 to 2110 are raised by no operation; they are registered so that every build
// knows every code of the band.
const KErrorRegistrar kErrors[] = {
    {2100, "KNetObjectEthernet::Receive(): Error \n\t Attempting to receive a nonmessage object. (KNETOBJECTETHERNET_ATTEMPT_TO_RECEIVE_NONMESSAGE_OBJECT)", 1},
    {2101, "KNetObjectEthernet::Send(): Error:  \n\t Attempting to send a non-message object. (KNETOBJECTETHERNET_ATTEMPT_TO_SEND_NONMESSAGE_OBJECT)", 0},
    {2102, "KNetObjectEthernet::Send(): Error \n\t The encoded message exceeds the send buffer size. (KNETOBJECTETHERNET_ERROR_MAXIMUM_MESSAGE_LENGTH_EXCEEDED)", 1},
    {2103, "KNetObjectEthernet::Send(): Error \n\t (KNETOBJECTETHERNET_ERROR_SEND)", 0},
    {2104, "KNetObjectEthernet::Send(): Error \n\t Nothing has been sent (KNETOBJECTETHERNET_ZERO_BYTES_SENT)", 1},
    {2105, "KNetObjectEthernet::Receive(): Error \n\t (KNETOBJECTETHERNET_ERROR_RECEIVE)", 0},
    {2106, "KNetObjectEthernet::Receive(): Error \n\t Dynamic cast of instantiated object to object of specific classId failed. (KNETOBJECTETHERNET_RECEIVE_DYNAMIC_CAST_FAILED)", 1},
    {2107, "KNetObjectEthernet::Receive(): Error \n\t The bodylength of the received message object is not equal to the length specified in the message header. (KNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT)", 1},
    {2108, "KNetObjectEthernet::Update(): Error \n\t Dynamic cast of KAnyObject to KMessage object failed. (KNETOBJECTETHERNET_UPDATE_DYNAMIC_CAST_FAILED)", 1},
    {2109, "KNetObjectEthernet::Update(): Error \n\t (KNETOBJECTETHERNET_ERROR_UPDATE)", 0},
    {2110, "KNetObjectEthernet::Update(): Error \n\t I was notified by an instance of a class that is not a descendent of the KMessage class\n \t(KNETOBJECTETHERNET_NOTIFIED_BY_NONMESSAGEOBJECT)", 1},
    {2111, "KNetObjectEthernet::Receive(): Error \n\t Connection closed by peer. (KNETOBJECTETHERNET_NOTHING_RECEIVED)", 1},
    {2112, "KNetObjectEthernet::Receive(): Error \n\t The received message exceeds the maximum message length. (KNETOBJECTETHERNET_RECEIVE_MESSAGE_TOO_LONG)", 1},
    {2113, "KNetObjectEthernet::WaitForIncomingData(): Error \n\t (KNETOBJECTETHERNET_WAITFORINCOMINGDATA)", 0},
    {2114, "KNetObjectEthernet::Send(): Error \n\t The encoded message is too long. (KNETOBJECTETHERNET_ERROR_MESSAGELENGTH_EXCEEDS_USHRT_MAX)", 1},
    {2115, "KNetObjectEthernet::Receive(): Error \n\t Timeout waiting for remainder of message. (KNETOBJECTETHERNET_RECEIVE_TIMEOUT)", 1},
    {2118, "KNetObjectEthernet::Send(): Error \n\t Timeout waiting for flow control to clear sending of message. (KNETOBJECTETHERNET_SEND_TIMEOUT)", 1},
    {2119, "KNetObjectEthernet::Receive(vector<KMessage*>): Error \n\t The received object was not pre-allocated\n \t(KNETOBJECTETHERNET_RECEIVE_RECEIVED_OBJECT_NOT_PROVIDED)", 1},
};

const int kSendPoint = 1;
const int kReceivePoint = 2;
const int kWaitForIncomingDataPoint = 3;

const int kMessageClassNumber = 150;
const uint32_t kLargestTotalLength = 0xFFFF;

// Pauses of a non-blocking object while the socket takes no more bytes, and while the rest
// of a begun message has not arrived.
const int kSendRetryMilliseconds = 10;
const int kReceiveRetryMilliseconds = 1;

// Unread bytes that are cheap to move.
const std::size_t kShortRemainder = 4096;

const int64_t kMicrosecondsPerSecond = 1000000;

bool HasExceeded(const KTimeStamp& timer, uint32_t limit)
{
    return static_cast<int64_t>(timer.GetElapsedMs()) > static_cast<int64_t>(limit);
}

// A time-out counts from the first time the socket keeps a message waiting: the clock is
// read only then, not for every message that goes through without a wait.
void StartWaiting(KTimeStamp& timer, bool& waiting)
{
    if (!waiting)
        timer.Start();
    waiting = true;
}

// The records of registered classes chain through their C++ bases (K_IMPLEMENT_CLASS checks
// every link), so an object made from a record that leads to KMessage's is a message without
// a run-time type lookup. Anything else is asked the slow way.
KMessage* AsMessage(KAnyObject* object, int classNumber)
{
    for (const KClassInfo* record = KAnyObject::GetClassInfo(classNumber); record; record = record->base) {
        if (record == &KMessage::classInfo)
            return static_cast<KMessage*>(object);
    }
    return dynamic_cast<KMessage*>(object);
}

}

KNetObjectEthernet::KNetObjectEthernet(int32_t sendBufferSize, int32_t maximumMessageLength,
                                       const char* address, int32_t port, bool nonBlocking,
                                       bool minimumLatency, int32_t waitSeconds, int32_t waitMicroseconds,
                                       uint32_t receiveTimeout, uint32_t sendTimeout)
    : KNetObject(sendBufferSize, maximumMessageLength, waitSeconds, waitMicroseconds),
      address_(address ? address : "Undefined"),
      port_(port),
      nonBlocking_(nonBlocking),
      minimumLatency_(minimumLatency),
      receiveTimeout_(receiveTimeout),
      sendTimeout_(sendTimeout)
{
    KLogger::RegisterTimingPointName(kClassNumber, kSendPoint, "Send()");
    KLogger::RegisterTimingPointName(kClassNumber, kReceivePoint, "Receive()");
    KLogger::RegisterTimingPointName(kClassNumber, kWaitForIncomingDataPoint, "WaitForIncomingData()");
    K_LOG_CONSTRUCTION(kClassNumber, "KNetObjectEthernet");
}

KNetObjectEthernet::~KNetObjectEthernet()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

bool KNetObjectEthernet::IsConnectionLost() const
{
    const KSocket* socket = GetSocket();
    return !socket || socket->IsConnectionLost();
}

void KNetObjectEthernet::Close()
{
    if (KSocket* socket = GetSocket())
        KNetSystem::Close(*socket);
}

int KNetObjectEthernet::Send(KMessage* message)
{
    const int16_t classNumber = message->GetClassID();
    KLogTimingPoint(kClassNumber, kSendPoint, classNumber, this);

    const uint32_t total = message->BodyLength() + static_cast<uint32_t>(kHeaderLength);
    if (total > kLargestTotalLength)
        return K_ROOT_ERROR(kErrorLengthExceedsLimit);
    if (total > static_cast<uint32_t>(sendBufferSize_))
        return K_ROOT_ERROR(kErrorSendBufferExceeded);

    message->SetMessageNumber(GetNextMessageNumber());

    // The writer ends where the header says the message ends: a body that outgrows its
    // announced length fails its encode instead of running on, and one that falls short would
    // send stale bytes of an earlier message.
    KMessageWriter writer(sendBuffer_.get(), total);
    EncodeHeader(writer, static_cast<uint16_t>(total), classNumber, message->GetReplyToNumber());
    if (message->Encode(writer) != 0)
        return K_CASCADE_ERROR(kErrorSend);
    if (writer.Written() != total)
        return K_ROOT_ERROR(kErrorSend);

    uint32_t sent = 0;
    bool waiting = false;
    while (sent < total) {
        int n = 0;
        const int result = Send_interfaceFunction(sendBuffer_.get() + sent, static_cast<int>(total - sent), n);
        if (result == kSocketErrorWouldBlock && nonBlocking_) {
            StartWaiting(sendTimer_, waiting);
            if (HasExceeded(sendTimer_, sendTimeout_)) {
                Close();
                return K_ROOT_ERROR(kErrorSendTimeout);
            }
            KSleep(kSendRetryMilliseconds);
            sent += static_cast<uint32_t>(n);
            continue;
        }
        // A message cut off half-way leaves the stream out of step: the connection has to go.
        if (result != 0) {
            if (sent > 0)
                Close();
            return K_CASCADE_ERROR(kErrorSend);
        }
        if (n <= 0) {
            if (sent > 0)
                Close();
            return K_ROOT_ERROR(kErrorNothingSent);
        }
        sent += static_cast<uint32_t>(n);
    }
    return 0;
}

int KNetObjectEthernet::RefuseFraming(int code)
{
    // A datagram is dropped whole; a stream is out of step.
    droppedWholeMessage_ = KeepsDatagramBoundaries();
    readPosition_ = 0;
    writePosition_ = 0;
    partialWaiting_ = false;
    if (!KeepsDatagramBoundaries())
        Close();
    return K_ROOT_ERROR(code);
}

void KNetObjectEthernet::Drop(uint16_t totalLength)
{
    Consume(totalLength);
    droppedWholeMessage_ = true;
}

void KNetObjectEthernet::Consume(uint16_t totalLength)
{
    readPosition_ += totalLength;
    if (receiveBufferSize_ - writePosition_ < static_cast<std::size_t>(maximumMessageLength_)) {
        const std::size_t unread = writePosition_ - readPosition_;
        std::memmove(receiveBuffer_.get(), receiveBuffer_.get() + readPosition_, unread);
        readPosition_ = 0;
        writePosition_ = unread;
    }
}

int KNetObjectEthernet::CollectMessage(Header& header, bool& whole)
{
    whole = false;
    for (;;) {
        const std::size_t unread = writePosition_ - readPosition_;
        if (PeekHeader(header)) {
            if (header.totalLength < kHeaderLength)
                return RefuseFraming(kErrorBadlyEncoded);
            if (header.totalLength > maximumMessageLength_)
                return RefuseFraming(kErrorMessageTooLong);
            if (header.totalLength <= unread) {
                partialWaiting_ = false;
                whole = true;
                return 0;
            }
        }
        // A datagram has been read whole: what is left of it can never be completed.
        if (unread > 0 && KeepsDatagramBoundaries())
            return RefuseFraming(kErrorBadlyEncoded);

        const int64_t room = static_cast<int64_t>(maximumMessageLength_) - static_cast<int64_t>(unread);
        if (room <= 0)
            return RefuseFraming(kErrorMessageTooLong);

        // A short remainder moves to the front before the system is asked for more, so that
        // a stream's reads land where the last ones did, in memory the cache still holds.
        if (readPosition_ != 0 && unread <= kShortRemainder) {
            std::memmove(receiveBuffer_.get(), receiveBuffer_.get() + readPosition_, unread);
            readPosition_ = 0;
            writePosition_ = unread;
        }
        uint8_t* const space = receiveBuffer_.get() + writePosition_;
        int n = 0;
        int result = 0;
        if (nonBlocking_) {
            result = Receive_interfaceFunction(space, static_cast<int>(room), n);
        } else {
            // What has arrived is read before any wait: a stream that is ahead of its reader
            // always has bytes waiting, and asking first would cost a call every time.
            result = readFirst_ ? ReceiveWithoutWaiting_interfaceFunction(space, static_cast<int>(room), n)
                                : kSocketErrorWouldBlock;
            if (result == kSocketErrorWouldBlock) {
                bool ready = false;
                if (WaitForMore(unread > 0, ready) != 0)
                    return K_CASCADE_ERROR(kErrorReceive);
                if (!ready) {
                    // The socket has been asked, and the rest of a begun message has not come.
                    if (unread > 0 && PartialMessageTimedOut())
                        return RefuseFraming(kErrorReceiveTimeout);
                    KErrorHandler::GetInstance()->SetRootError(
                        kErrorNoIncomingData, KErrorMap::GetInstance()->GetText(kErrorNoIncomingData));
                    return kErrorNoIncomingData;
                }
                result = Receive_interfaceFunction(space, static_cast<int>(room), n);
            }
        }
        if (result == kSocketErrorWouldBlock && nonBlocking_) {
            if (unread == 0)
                return 0;
            if (PartialMessageTimedOut())
                return RefuseFraming(kErrorReceiveTimeout);
            KSleep(kReceiveRetryMilliseconds);
            continue;
        }
        if (result != 0) {
            Close();
            return K_CASCADE_ERROR(kErrorReceive);
        }
        if (n <= 0) {
            // An empty datagram carries nothing; only on a stream does it mean the end.
            if (KeepsDatagramBoundaries())
                continue;
            Close();
            return K_ROOT_ERROR(kErrorClosedByPeer);
        }
        writePosition_ += static_cast<std::size_t>(n);
    }
}

bool KNetObjectEthernet::PartialMessageTimedOut()
{
    StartWaiting(receiveTimer_, partialWaiting_);
    return HasExceeded(receiveTimer_, receiveTimeout_);
}

int KNetObjectEthernet::WaitForMore(bool partial, bool& ready)
{
    ready = false;
    int64_t microseconds =
        std::max<int64_t>(static_cast<int64_t>(waitSeconds_) * kMicrosecondsPerSecond + waitMicroseconds_, 0);
    if (partial) {
        // A millisecond past the time-out, so that a wait that runs out finds it passed.
        StartWaiting(receiveTimer_, partialWaiting_);
        const int64_t left = static_cast<int64_t>(receiveTimeout_) + 1
                             - static_cast<int64_t>(receiveTimer_.GetElapsedMs());
        microseconds = std::min(microseconds, std::max<int64_t>(left, 0) * 1000);
    }
    // Without time to wait, the read that found nothing has said what a wait would.
    if (readFirst_ && microseconds <= 0)
        return 0;
    return WaitForIncomingDataWithin(ready, static_cast<int32_t>(microseconds / kMicrosecondsPerSecond),
                                     static_cast<int32_t>(microseconds % kMicrosecondsPerSecond));
}

int KNetObjectEthernet::WaitForIncomingDataWithin(bool& ready, int32_t, int32_t)
{
    return WaitForIncomingData(ready);
}

int KNetObjectEthernet::ReceiveWithoutWaiting_interfaceFunction(uint8_t*, int, int& received)
{
    received = 0;
    return kSocketErrorWouldBlock;
}

bool KNetObjectEthernet::PeekHeader(Header& header) const
{
    if (writePosition_ - readPosition_ < static_cast<std::size_t>(kHeaderLength))
        return false;
    KMessageReader reader(receiveBuffer_.get() + readPosition_, kHeaderLength);
    DecodeHeader(header.totalLength, header.classNumber, header.messageNumber, header.replyTo, reader);
    return true;
}

bool KNetObjectEthernet::HasWholeMessage() const
{
    Header header;
    return PeekHeader(header) && header.totalLength >= kHeaderLength && header.totalLength <= maximumMessageLength_
           && header.totalLength <= writePosition_ - readPosition_;
}

int KNetObjectEthernet::TakeMessage(Header& header, bool& whole)
{
    const int collected = CollectMessage(header, whole);
    if (collected != 0 || !whole)
        return collected;
    // Only what names a message is recorded as received: bytes from anyone on an open port that
    // happen to read as a header are dropped with their error, which a reader of junk may hold
    // back from the log, so that a sender of junk cannot wash the ring out.
    if (header.classNumber != kMessageClassNumber && !KAnyObject::IsKindOf(header.classNumber, kMessageClassNumber)) {
        Drop(header.totalLength);
        return K_ROOT_ERROR(kErrorNotAMessageClass);
    }
    KLogTimingPoint(kClassNumber, kReceivePoint, header.classNumber, this);
    return 0;
}

int KNetObjectEthernet::DecodeMessage(KMessage& message, const Header& header)
{
    message.SetMessageNumber(header.messageNumber);
    message.SetReplyToNumber(header.replyTo);

    // The body is read through a cursor that ends where the header says the message ends.
    KMessageReader reader(receiveBuffer_.get() + readPosition_ + kHeaderLength,
                          header.totalLength - static_cast<std::size_t>(kHeaderLength));
    const int decoded = message.Decode(reader);
    if (decoded != 0) {
        Drop(header.totalLength);
        return K_CASCADE_ERROR(kErrorReceive);
    }
    if (static_cast<uint16_t>(message.BodyLength() + kHeaderLength) != header.totalLength) {
        Drop(header.totalLength);
        return K_ROOT_ERROR(kErrorBadlyEncoded);
    }
    Consume(header.totalLength);
    return 0;
}

int KNetObjectEthernet::Receive(KMessage*& message)
{
    droppedWholeMessage_ = false;
    Header header;
    bool whole = false;
    const int taken = TakeMessage(header, whole);
    if (taken != 0 || !whole)
        return taken;

    if (!message || message->GetClassID() != header.classNumber) {
        std::unique_ptr<KAnyObject> object(KAnyObject::CreateInstance(header.classNumber));
        KMessage* created = AsMessage(object.get(), header.classNumber);
        if (!created) {
            Drop(header.totalLength);
            return K_ROOT_ERROR(kErrorNoMessageObject);
        }
        object.release();
        message = created;
    }
    return DecodeMessage(*message, header);
}

int KNetObjectEthernet::Receive(std::vector<KMessage*>& messages, uint32_t& index)
{
    index = kNoIndex;
    droppedWholeMessage_ = false;
    Header header;
    bool whole = false;
    const int taken = TakeMessage(header, whole);
    if (taken != 0 || !whole)
        return taken;

    uint32_t match = kNoIndex;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (messages[i] && messages[i]->GetClassID() == header.classNumber)
            match = static_cast<uint32_t>(i);
    }
    if (match == kNoIndex)
        return K_ROOT_ERROR(kErrorNotPreallocated);
    index = match;
    return DecodeMessage(*messages[match], header);
}
