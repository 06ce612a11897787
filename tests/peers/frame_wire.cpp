/*
 * Builds and reads framed messages as byte strings. U16 puts the low byte first and the wider
 * numbers are built from it, so the host's byte order plays no part. Both readers check the size
 * before they touch a byte.
 */
#include "peers/frame_wire.h"

namespace framepeer {

std::string U16(uint16_t value)
{
    return std::string {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string U32(uint32_t value)
{
    return U16(static_cast<uint16_t>(value & 0xFFFF)) + U16(static_cast<uint16_t>(value >> 16));
}

std::string WireText(const std::string& text)
{
    return U16(static_cast<uint16_t>(text.size())) + text;
}

std::string FrameWithLength(uint16_t totalLength, uint16_t classNumber, uint16_t messageNumber, uint16_t replyTo,
                            const std::string& body)
{
    return U16(totalLength) + U16(classNumber) + U16(messageNumber) + U16(replyTo) + body;
}

std::string Frame(uint16_t classNumber, uint16_t messageNumber, uint16_t replyTo, const std::string& body)
{
    // The sum must fit 16 bits, so a body may hold at most 65527 bytes.
    return FrameWithLength(static_cast<uint16_t>(8 + body.size()), classNumber, messageNumber, replyTo, body);
}

bool WholeWireText(const std::string& bytes, std::size_t offset, std::string& text)
{
    if (bytes.size() < offset + 2)
        return false;
    // Each byte passes through uint8_t, since a signed char of 0x80 or more would widen to a
    // negative number. Bytes 2C 01 give 0x2C | 0x100 = 300.
    const std::size_t length = static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8;
    if (bytes.size() != offset + 2 + length)
        return false;
    text = bytes.substr(offset + 2);
    return true;
}

bool ParseHeader(const std::string& bytes, std::size_t offset, Header& header)
{
    if (bytes.size() < offset + 8)
        return false;
    auto word = [&](std::size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset + at])
                                     | static_cast<uint8_t>(bytes[offset + at + 1]) << 8);
    };
    header.totalLength = word(0);
    header.classNumber = word(2);
    header.messageNumber = word(4);
    header.replyTo = word(6);
    return true;
}

}
