#ifndef FRAME_WIRE_H
#define FRAME_WIRE_H

// The bytes of message framing, written from the wire layout alone and with nothing of the
// framework, so that a misunderstanding shared by the production encoder and decoder cannot
// pass:
//
//     bytes 0-1 total length (header + body), 2-3 class number, 4-5 message number,
//     6-7 reply-to number; all little-endian; then the body.
//     A text on the wire: a 16-bit little-endian length, then its bytes.
//
// Portable: golden tests on every platform build their expected bodies with it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace framepeer {

std::string U16(uint16_t value);
std::string U32(uint32_t value);
std::string WireText(const std::string& text);

// One message with a header whose total length is given as it stands (it may lie).
std::string FrameWithLength(uint16_t totalLength, uint16_t classNumber, uint16_t messageNumber, uint16_t replyTo,
                            const std::string& body);

// One message with the true total length.
std::string Frame(uint16_t classNumber, uint16_t messageNumber, uint16_t replyTo, const std::string& body);

struct Header {
    uint16_t totalLength = 0;
    uint16_t classNumber = 0;
    uint16_t messageNumber = 0;
    uint16_t replyTo = 0;
};

// The header at the offset; false when fewer than 8 bytes are there.
bool ParseHeader(const std::string& bytes, std::size_t offset, Header& header);

// The wire text at the offset when it fills the bytes exactly to their end (a body of one
// text); false otherwise.
bool WholeWireText(const std::string& bytes, std::size_t offset, std::string& text);

}

#endif
