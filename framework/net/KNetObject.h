#ifndef KNETOBJECT_H
#define KNETOBJECT_H

#include "util/KInputWait.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class KMessage;
class KMessageReader;
class KMessageWriter;

// One end of a connection on which whole messages travel between processes. Every message
// goes out behind an 8-byte header of four little-endian 16-bit words:
//
//     total length (header + body) | class number | message number | reply-to number
//
// The class number is written as its low 16 bits and read back signed; the message number
// comes from this object's own counter (2 for the first message, 1 after 65535, never 0), so
// that the reply-to number 0 marks a message that answers none.
//
// The object owns a send buffer, in which each message is built in place, and a receive
// buffer of five maximum message lengths, in which incoming bytes wait until a whole message
// is there. Received messages are created from their class numbers and belong to the caller.
//
// Network objects are not in the class registry; their class numbers (20 to 23) key the event
// log and form their error codes.
class KNetObject : public KInputWait {
public:
    static constexpr int kClassNumber = 20;
    static constexpr int kHeaderLength = 8;

    // Root code of a blocking receive that found nothing within the wait time-out. It is put
    // into the error tree without a log entry: pollers read it as "no message yet".
    static constexpr int kErrorNoIncomingData = 2000;

    // Buffer sizes in bytes; the wait time-out as select takes it. Negative sizes count as 0.
    KNetObject(int32_t sendBufferSize, int32_t maximumMessageLength, int32_t waitSeconds,
               int32_t waitMicroseconds);
    KNetObject(const KNetObject&) = delete;
    KNetObject& operator=(const KNetObject&) = delete;

    // Whether the object holds a socket (a closed one counts).
    virtual bool IsOpen() const = 0;

    ~KNetObject() override;

    // Frames and sends one message completely, giving it the next message number first.
    // The message stays the caller's. 0 or an error code.
    virtual int Send(KMessage* message) = 0;

    // One whole decoded message into message (null, or a message of the expected class to
    // decode in place); 0 with message unchanged when a non-blocking object has nothing
    // pending. A message created here belongs to the caller, whatever the result.
    virtual int Receive(KMessage*& message) = 0;

    // Waits up to the wait time-out for incoming bytes; 0 or an error code.
    virtual int WaitForIncomingData(bool& ready) = 0;

    // Blocks until bytes come or the milliseconds have passed, where the kind has a socket to
    // block on; false at once where it has none (here: every kind that does not say otherwise).
    bool WaitForInput(int milliseconds) override;

    // No socket, or a socket whose connection is gone: the owner has to rebuild it.
    virtual bool IsConnectionLost() const = 0;

    // Whether the last receive failed on a message that had come whole and was taken whole (no
    // message class, a body that does not decode or that its header's length contradicts, a
    // datagram that holds no message): the connection is still in step, the next receive starts
    // at what came after it, and a reader may go on. False after every other receive, among them
    // one that failed on a stream out of step or broken, after which the reading has to end.
    bool LastReceiveDroppedWholeMessage() const { return droppedWholeMessage_; }

    // Writes the header with the counter's present value as message number.
    virtual void EncodeHeader(KMessageWriter& writer, uint16_t totalLength, int16_t classNumber,
                              uint16_t replyTo) const;

    // Reads the four header words.
    virtual void DecodeHeader(uint16_t& totalLength, int16_t& classNumber, uint16_t& messageNumber,
                              uint16_t& replyTo, KMessageReader& reader) const;

    // Advances the counter (65535 is followed by 1) and returns the new value.
    uint16_t GetNextMessageNumber();
    // The counter's present value: the number of the message sent last (1 before any).
    uint16_t GetMessageCounter() const { return messageCounter_; }

protected:
    // Sets the counter back to where a new object starts it, for a transport that carries on
    // over a connection made anew, on which the peer counts as for a new client.
    void RestartMessageNumbers() { messageCounter_ = 1; }

    // What LastReceiveDroppedWholeMessage tells; a kind that can drop a whole message sets it at
    // every receive.
    bool droppedWholeMessage_ = false;

    std::unique_ptr<uint8_t[]> sendBuffer_;
    int32_t sendBufferSize_;
    int32_t maximumMessageLength_;
    std::unique_ptr<uint8_t[]> receiveBuffer_;
    std::size_t receiveBufferSize_;

    // Offsets into the receive buffer: the unread bytes run from the read to the write position.
    std::size_t readPosition_ = 0;
    std::size_t writePosition_ = 0;

    int32_t waitSeconds_;
    int32_t waitMicroseconds_;

private:
    uint16_t messageCounter_ = 1;
};

#endif
