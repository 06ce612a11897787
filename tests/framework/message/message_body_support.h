#ifndef MESSAGE_BODY_SUPPORT_H
#define MESSAGE_BODY_SUPPORT_H

#include "error/KErrorHandler.h"
#include "message/KMessage.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Golden bodies are written out by hand from the wire layout; these helpers build them and run
// a message's body operations on exactly those bytes.

using Bytes = std::vector<uint8_t>;
using MessagePtr = std::unique_ptr<KMessage>;

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A text on the wire: its 16-bit little-endian length, then its bytes.
inline Bytes Text(const std::string& text)
{
    Bytes b(2 + text.size());
    b[0] = static_cast<uint8_t>(text.size() & 0xFF);
    b[1] = static_cast<uint8_t>(text.size() >> 8);
    std::copy(text.begin(), text.end(), b.begin() + 2);
    return b;
}

// A body built field by field: little-endian numbers, IEEE-754 images, nothing aligned.
class Body {
public:
    Body& U8(uint8_t v) { return Little(v, 1); }
    Body& U16(uint16_t v) { return Little(v, 2); }
    Body& U32(uint32_t v) { return Little(v, 4); }
    Body& F32(float v)
    {
        uint32_t image;
        std::memcpy(&image, &v, 4);
        return Little(image, 4);
    }
    Body& F64(double v)
    {
        uint64_t image;
        std::memcpy(&image, &v, 8);
        return Little(image, 8);
    }
    Body& Append(const Bytes& more)
    {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }
    operator Bytes() const { return bytes_; }

private:
    Body& Little(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes bytes_;
};

// A message as the transport makes it from a received header: a default object of the class.
inline MessagePtr Created(int classNumber)
{
    return MessagePtr(static_cast<KMessage*>(KAnyObject::CreateInstance(classNumber)));
}

// Encodes into a buffer of exactly BodyLength bytes.
inline Bytes Encode(const KMessage& message, int& result)
{
    Bytes out(message.BodyLength());
    KMessageWriter writer(out.data(), out.size());
    result = message.Encode(writer);
    out.resize(writer.Written());
    return out;
}

// Decodes from a heap copy of exactly the given bytes, so that a read past them is caught.
inline int Decode(KMessage& message, const Bytes& body, std::size_t& consumed)
{
    const Bytes copy(body);
    KMessageReader reader(copy.data(), copy.size());
    const int result = message.Decode(reader);
    consumed = reader.Consumed();
    return result;
}

// Whether a decoder keeps to its body, each time into a fresh message: the body with one byte
// more decodes and reads exactly the body, and every cut short of its end is refused (code as
// the result, no byte read past the cut, exactly the tree given, root first). Returns the
// lengths at which it did not: the body's length + 1 for the longer body, else the cut's.
// Empty when it kept to its body throughout.
inline std::vector<std::size_t> BodyBoundsNotKept(const std::function<MessagePtr()>& make, const Bytes& body, int code,
                                                  const std::vector<int>& tree)
{
    std::vector<std::size_t> wrong;
    Bytes longer = body;
    longer.push_back(0x5A);
    std::size_t read = 0;
    if (Decode(*make(), longer, read) != 0 || read != body.size())
        wrong.push_back(longer.size());
    for (std::size_t size = 0; size < body.size(); ++size) {
        KErrorHandler* handler = KErrorHandler::GetInstance();
        handler->SetRootError(0, "");
        const MessagePtr message = make();
        std::size_t consumed = 0;
        const int result = Decode(*message, Bytes(body.begin(), body.begin() + size), consumed);
        std::vector<int> codes;
        for (int i = 0; i <= handler->GetLastIndex(); ++i)
            codes.push_back(handler->GetErrorCodeAt(i));
        if (result != code || consumed > size || codes != tree)
            wrong.push_back(size);
    }
    return wrong;
}

#endif
