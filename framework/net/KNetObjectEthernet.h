#ifndef KNETOBJECTETHERNET_H
#define KNETOBJECTETHERNET_H

#include "net/KNetObject.h"
#include "util/KTimeStamp.h"

#include <cstdint>
#include <string>
#include <vector>

class KSocket;

// Framing, sending and receiving of messages over an IP socket; the TCP and UDP kinds supply
// the socket through the three byte-level operations at the end.
//
// A blocking object waits for incoming bytes with select, up to the wait time-out, and leaves
// the bytes of a begun message for the next call when they stop; one that reads first
// (SetReadFirst) takes the bytes that have arrived before it waits. A non-blocking object
// reports nothing pending as success without a message.
//
// A begun message whose rest has not come within the receive time-out, counted from the
// first time it was found waiting and across calls, leaves the stream out of step for good:
// its bytes are dropped and the connection is closed, on a blocking object as on a
// non-blocking one. A blocking object's wait is cut short so that it ends there.
//
// The receive buffer never holds more than one maximum message length of unread bytes, and a
// header that announces a longer message, or one shorter than its own header, is a framing
// error: on a stream the connection cannot be brought back in step and is closed; on a
// datagram transport only that datagram is dropped. Every message that is refused after it
// arrived whole is consumed, so the next call starts at the following message, and
// LastReceiveDroppedWholeMessage says so.
class KNetObjectEthernet : public KNetObject {
public:
    static constexpr int kClassNumber = 21;

    static constexpr int kErrorNotAMessageClass = 2100;
    static constexpr int kErrorSendBufferExceeded = 2102;
    static constexpr int kErrorSend = 2103;
    static constexpr int kErrorNothingSent = 2104;
    static constexpr int kErrorReceive = 2105;
    static constexpr int kErrorNoMessageObject = 2106;
    static constexpr int kErrorBadlyEncoded = 2107;
    static constexpr int kErrorClosedByPeer = 2111;
    static constexpr int kErrorMessageTooLong = 2112;
    static constexpr int kErrorWaitForIncomingData = 2113;
    static constexpr int kErrorLengthExceedsLimit = 2114;
    static constexpr int kErrorReceiveTimeout = 2115;
    static constexpr int kErrorSendTimeout = 2118;
    static constexpr int kErrorNotPreallocated = 2119;

    // Index of the pre-allocating Receive when nothing was received.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    // A null address reads "Undefined". Time-outs in milliseconds: the send time-out holds for
    // non-blocking objects, the receive time-out for both kinds.
    KNetObjectEthernet(int32_t sendBufferSize, int32_t maximumMessageLength, const char* address,
                       int32_t port, bool nonBlocking, bool minimumLatency, int32_t waitSeconds,
                       int32_t waitMicroseconds, uint32_t receiveTimeout, uint32_t sendTimeout);
    ~KNetObjectEthernet() override;

    int Send(KMessage* message) override;
    int Receive(KMessage*& message) override;

    // Decodes the next message into the caller's message of its class (the last one of the
    // vector, when several are) and gives its position in index; index is kNoIndex when
    // nothing was received. With no message of the class: 2119, and the message stays in the
    // buffer for the next call.
    int Receive(std::vector<KMessage*>& messages, uint32_t& index);

    // Hands bytes to the socket once: 0 with the count taken, 4051 or an error code.
    virtual int Send_interfaceFunction(const uint8_t* data, int length, int& sent) = 0;

    // Takes bytes from the socket once: 0 with the count read (0: the peer closed), 4051 or an
    // error code.
    virtual int Receive_interfaceFunction(uint8_t* buffer, int length, int& received) = 0;

    // The same, never waiting even on a blocking socket: 4051 when nothing has arrived. A kind
    // that cannot tell without waiting answers 4051, and its reads wait first.
    virtual int ReceiveWithoutWaiting_interfaceFunction(uint8_t* buffer, int length, int& received);

    // Whether a blocking object reads the bytes that have arrived before it waits for more
    // (false until set): worth it on a connection whose peer streams, where bytes are mostly
    // there already; on one that answers requests the read would find nothing first.
    void SetReadFirst(bool readFirst) { readFirst_ = readFirst; }

    // Whether a whole message waits in the receive buffer, so that the next receive takes it
    // without a system call.
    bool HasWholeMessage() const;

    // Whether bytes of a message not yet taken wait in the receive buffer: a whole message, or
    // the beginning of one whose rest the next receive waits for.
    bool HasUnreadBytes() const { return writePosition_ > readPosition_; }

    // Whether the object holds a socket (a closed one counts).
    bool IsOpen() const override { return GetSocket() != nullptr; }

    // No socket, or the socket's own test: closed, or its last error means a lost connection.
    bool IsConnectionLost() const override;

    // Closes the descriptor and keeps the socket object; nothing without a socket.
    virtual void Close();

    // The longest a begun message waits for its rest, in milliseconds.
    void SetReceiveTimeout(uint32_t milliseconds) { receiveTimeout_ = milliseconds; }
    uint32_t GetReceiveTimeout() const { return receiveTimeout_; }

    std::string GetAddress() const { return address_; }

    // The concrete kind's socket, for watching it in a socket set; null when it has none.
    virtual KSocket* GetSocket() const = 0;

    // Later datagrams go to the new address and port; a stream only reports them.
    void SetAddress(const std::string& address) { address_ = address; }
    void SetPort(int32_t port) { port_ = port; }

protected:
    // True where each read yields one datagram: the bytes of one datagram then never join the
    // next, an incomplete remainder is dropped, and an empty datagram closes nothing.
    virtual bool KeepsDatagramBoundaries() const { return false; }

    // Waits up to the time given, instead of the wait time-out, for incoming bytes. A kind
    // that cannot bound its wait waits as WaitForIncomingData does.
    virtual int WaitForIncomingDataWithin(bool& ready, int32_t seconds, int32_t microseconds);

    std::string address_;
    int32_t port_;
    bool nonBlocking_;
    bool minimumLatency_;
    uint32_t receiveTimeout_;
    uint32_t sendTimeout_;
    bool readFirst_ = false;
    KTimeStamp sendTimer_;
    // Runs while the begun message at the read position waits for its rest (partialWaiting_).
    KTimeStamp receiveTimer_;
    bool partialWaiting_ = false;

private:
    struct Header {
        uint16_t totalLength = 0;
        int16_t classNumber = 0;
        uint16_t messageNumber = 0;
        uint16_t replyTo = 0;
    };

    // The header at the read position, when its eight bytes have arrived.
    bool PeekHeader(Header& header) const;

    // Reads until a whole message stands at the read position (whole true) or, on a
    // non-blocking object, nothing is pending (whole false); 0 or an error code.
    int CollectMessage(Header& header, bool& whole);

    // The wait of a blocking object for more bytes: its wait time-out, cut to what the receive
    // time-out leaves a begun message (partial). 0 or an error code; ready tells.
    int WaitForMore(bool partial, bool& ready);

    // Starts the receive timer when a begun message is first found waiting; true once it has
    // waited longer than the receive time-out.
    bool PartialMessageTimedOut();

    // Collects the next message; a whole one whose class is no message class is consumed and
    // refused. 0 with whole false when nothing is pending.
    int TakeMessage(Header& header, bool& whole);

    // Sets the numbers, decodes the body and consumes the message, whatever the result.
    int DecodeMessage(KMessage& message, const Header& header);

    // Moves the read position past the message and compacts the buffer when the write
    // position has come within one maximum message length of its end.
    void Consume(uint16_t totalLength);
    // Consumes a whole message that is refused, and lets the reader know it may go on.
    void Drop(uint16_t totalLength);

    // Drops every unread byte (and on a stream the connection) and starts the tree with code.
    int RefuseFraming(int code);
};

#endif
