#ifndef KMESSAGENBYTES_H
#define KMESSAGENBYTES_H

#include "message/KMessage.h"

#include <memory>

// A message whose body is a run of raw bytes. The count is not on the wire: whoever decodes
// into it sets the count first (SetLength), and a message made from its class number has the
// count 0 and reads nothing. The buffer is owned and only grows, so a message that is filled
// again and again keeps it.
class KMessageNBytes : public KMessage {
    K_DECLARE_CLASS(KMessageNBytes)

public:
    // A buffer of capacity bytes, none of them in use.
    explicit KMessageNBytes(uint16_t capacity = 1, uint16_t replyTo = 0);

    uint16_t GetLength() const { return length_; }

    // Sets the count of bytes in use. A buffer smaller than that is replaced by one of count
    // bytes, whose earlier bytes are not kept. Returns 0.
    int SetLength(uint16_t count);

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // Stores the byte; a position at or past the count makes the count position + 1.
    // A position outside the buffer changes nothing.
    virtual void SetByte(uint16_t position, uint8_t value);

    // Copies count bytes to the buffer from the position on; the count in use does not change.
    // A run that would leave the buffer changes nothing.
    virtual void SetBytes(uint16_t position, uint16_t count, const uint8_t* source);

protected:
    std::unique_ptr<uint8_t[]> buffer_;
    uint16_t length_ = 0;
    uint16_t capacity_;
};

#endif
