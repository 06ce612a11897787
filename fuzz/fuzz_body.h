#ifndef FUZZ_BODY_H
#define FUZZ_BODY_H

// Message bodies from outside, decoded through the bounded reader as the transport decodes
// them, for the targets of the families of bodies (records, settings, commands and reports).
//
// Input of such a target: a byte that chooses the kind of body, then bodies, each a 16-bit
// little-endian length and that many bytes (cut at the end of the input). The bodies are
// decoded one after another into one object, as a receiver decodes into a message it keeps,
// and each decode is checked against what the body's class promises:
//
// - a body that decodes reports, as its body length, the bytes it read, and encodes again to
//   those very bytes; where the format cannot say everything a decoded object holds (a value
//   that is normalised on writing, a part a body may leave as it was), what it encodes decodes
//   again to an object that encodes to the same bytes;
// - a body that is refused leaves an entry in the error tree and, where the class promises it,
//   the object as it was.

#include "framework/message/message_body_support.h"
#include "fuzz_support.h"
#include "message/KMessage.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fuzz {

using Bytes = ::Bytes;
using MessagePtr = ::MessagePtr;

struct Encoded {
    int result = -1;
    Bytes bytes;
    bool operator==(const Encoded& other) const { return result == other.result && bytes == other.bytes; }
};

// Encodes into exactly the body length the message reports.
inline Encoded EncodeBody(const KMessage& message)
{
    Encoded encoded;
    encoded.bytes = ::Encode(message, encoded.result);
    return encoded;
}

// Decodes from a heap block of exactly the body's bytes, so that a read past them is caught.
inline int DecodeBody(KMessage& message, const Bytes& body, std::size_t& consumed)
{
    const int result = ::Decode(message, body, consumed);
    fuzz::Check(consumed <= body.size(), "a decode reads past its body");
    return result;
}

// One kind of body and what its class promises.
struct BodyKind {
    // A new object, as the transport makes one from the class number.
    std::function<MessagePtr()> make;
    // A refused body leaves the object as it was.
    bool keepsOnFailure = false;
    // Whether the object, just decoded (into a new object when fresh), holds exactly what the
    // body said, so that it reports the bytes read and encodes to them; null: always.
    std::function<bool(const KMessage&, bool fresh)> holdsWhatWasRead;
    // What a receiver does with a decoded object (getters, texts, reactions); may be null.
    std::function<void(KMessage&)> use;
};

inline BodyKind Kind(std::function<MessagePtr()> make, bool keepsOnFailure, std::function<void(KMessage&)> use = nullptr,
                     std::function<bool(const KMessage&, bool)> holdsWhatWasRead = nullptr)
{
    BodyKind kind;
    kind.make = std::move(make);
    kind.keepsOnFailure = keepsOnFailure;
    kind.use = std::move(use);
    kind.holdsWhatWasRead = std::move(holdsWhatWasRead);
    return kind;
}

// A message made from its registered class number.
inline std::function<MessagePtr()> MakeByClass(int classNumber)
{
    return [classNumber] {
        MessagePtr message(dynamic_cast<KMessage*>(KAnyObject::CreateInstance(classNumber)));
        fuzz::Check(message != nullptr, "a body's class is registered as a message");
        return message;
    };
}

template <class T>
std::function<MessagePtr()> Make()
{
    return [] { return MessagePtr(new T); };
}

// The bodies of the input after the selector byte.
inline std::vector<Bytes> SplitBodies(const uint8_t* data, std::size_t size)
{
    std::vector<Bytes> bodies;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
        bodies.emplace_back(data + at + 2, data + at + 2 + length);
        at += 2 + length;
    }
    return bodies;
}

// What a decoded body encodes to decodes again, into a new object, to the same bytes.
inline void CheckEncodesStably(const BodyKind& kind, const Encoded& once)
{
    const MessagePtr again = kind.make();
    std::size_t consumed = 0;
    fuzz::Check(DecodeBody(*again, once.bytes, consumed) == 0 && consumed == once.bytes.size(),
                "an encoded body does not decode whole");
    fuzz::Check(EncodeBody(*again) == once, "a body read again encodes to other bytes");
}

inline void CheckDecoded(const BodyKind& kind, KMessage& message, const Bytes& body, std::size_t consumed, bool fresh)
{
    // Bodies stop at 16 bits: beyond, the length reads 65535 and the transport refuses it.
    if (consumed >= 0xFFFF)
        return;
    // Asked first: finding the body length may normalise what was read.
    const bool holds = !kind.holdsWhatWasRead || kind.holdsWhatWasRead(message, fresh);
    const Encoded once = EncodeBody(message);
    if (holds) {
        fuzz::Check(message.BodyLength() == consumed, "a decoded body reports another length than it read");
        fuzz::Check(once.result == 0, "a decoded body does not encode");
        fuzz::Check(std::equal(once.bytes.begin(), once.bytes.end(), body.begin(), body.begin() + consumed)
                        && once.bytes.size() == consumed,
                    "a decoded body encodes to other bytes");
    }
    if (once.result == 0)
        CheckEncodesStably(kind, once);
}

// Decodes the bodies one after another into one object of the kind.
inline void DecodeBodies(const BodyKind& kind, const uint8_t* data, std::size_t size)
{
    const MessagePtr message = kind.make();
    bool fresh = true;
    for (const Bytes& body : SplitBodies(data, size)) {
        const Encoded before = EncodeBody(*message);
        ClearErrors();
        std::size_t consumed = 0;
        if (DecodeBody(*message, body, consumed) != 0) {
            fuzz::Check(KErrorHandler::GetInstance()->GetRootErrorCode() != 0, "a refused body leaves no error");
            if (kind.keepsOnFailure)
                fuzz::Check(EncodeBody(*message) == before, "a refused body changes the object");
            continue;
        }
        CheckDecoded(kind, *message, body, consumed, fresh);
        fresh = false;
        if (kind.use)
            kind.use(*message);
    }
}

// The kind the selector byte names in a table of kinds, and the bodies after it.
inline void DecodeSelected(const std::vector<BodyKind>& kinds, const uint8_t* data, std::size_t size)
{
    ClearErrors();
    if (size < 1 || kinds.empty())
        return;
    DecodeBodies(kinds[data[0] % kinds.size()], data + 1, size - 1);
}

}

#endif
