/*
 * Keeps raw bytes in an owned buffer with a separate count in use. Encode and Decode move exactly
 * that count, so it has to be right before either runs.
 */
#include "message/KMessageNBytes.h"

#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <cstring>

K_IMPLEMENT_CLASS(KMessageNBytes, 158, KMessage)

KMessageNBytes::KMessageNBytes(uint16_t capacity, uint16_t replyTo)
    : KMessage(replyTo), buffer_(std::make_unique<uint8_t[]>(capacity)), capacity_(capacity)
{
}

int KMessageNBytes::SetLength(uint16_t count)
{
    if (count > capacity_) {
        buffer_ = std::make_unique<uint8_t[]>(count);
        capacity_ = count;
    }
    length_ = count;
    return 0;
}

void KMessageNBytes::SetByte(uint16_t position, uint8_t value)
{
    if (position >= capacity_)
        return;
    // Position is below capacity, at most 65534, so position + 1 still fits 16 bits. Positions
    // skipped over go out with whatever the buffer holds.
    buffer_[position] = value;
    if (position >= length_)
        length_ = static_cast<uint16_t>(position + 1);
}

void KMessageNBytes::SetBytes(uint16_t position, uint16_t count, const uint8_t* source)
{
    // With capacity 10, position 8 and count 2 fit; position 9 and count 2 change nothing.
    if (count == 0 || static_cast<std::size_t>(position) + count > capacity_)
        return;
    std::memcpy(buffer_.get() + position, source, count);
}

uint16_t KMessageNBytes::BodyLength() const
{
    return length_;
}

int KMessageNBytes::Encode(KMessageWriter& writer) const
{
    writer.WriteBytes(buffer_.get(), length_);
    return writer.Result();
}

int KMessageNBytes::Decode(KMessageReader& reader)
{
    reader.ReadBytes(buffer_.get(), length_);
    return reader.Result();
}
