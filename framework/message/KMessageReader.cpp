#include "message/KMessageReader.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"

#include <cstring>

namespace {

const KErrorRegistrar kErrors[] = {
    {KMessageReader::kErrorBodyTooShort,
     "KMessage::Decode(): Error \n\t The message body ends before the fields it announces. (KMESSAGE_DECODE_BODYTOOSHORT)", 1},
};

}

KMessageReader::KMessageReader(const uint8_t* data, std::size_t size)
    : data_(data), size_(data ? size : 0)
{
}

bool KMessageReader::Fail()
{
    if (!failed_) {
        failed_ = true;
        KReportRoot(kErrorBodyTooShort, __LINE__, this);
    }
    return false;
}

bool KMessageReader::Take(std::size_t count, const uint8_t*& bytes)
{
    if (failed_ || count > Remaining())
        return Fail();
    bytes = data_ + position_;
    position_ += count;
    return true;
}

int KMessageReader::Result() const
{
    return failed_ ? kErrorBodyTooShort : 0;
}

bool KMessageReader::Require(std::size_t count, std::size_t size)
{
    if (failed_ || (size != 0 && count > Remaining() / size))
        return Fail();
    return true;
}

// An integer of the type's width, least significant byte first; a signed type takes the two's
// complement of its bytes.
template <typename T>
bool KMessageReader::ReadInteger(T& value)
{
    const uint8_t* b = nullptr;
    uint64_t bits = 0;
    const bool ok = Take(sizeof(T), b);
    for (std::size_t i = sizeof(T); ok && i > 0; --i)
        bits = bits << 8 | b[i - 1];
    value = static_cast<T>(bits);
    return ok;
}

bool KMessageReader::ReadU8(uint8_t& value)
{
    return ReadInteger(value);
}

bool KMessageReader::ReadU16(uint16_t& value)
{
    return ReadInteger(value);
}

bool KMessageReader::ReadI16(int16_t& value)
{
    return ReadInteger(value);
}

bool KMessageReader::ReadU32(uint32_t& value)
{
    return ReadInteger(value);
}

bool KMessageReader::ReadI32(int32_t& value)
{
    return ReadInteger(value);
}

bool KMessageReader::ReadFloat(float& value)
{
    uint32_t bits = 0;
    const bool ok = ReadInteger(bits);
    std::memcpy(&value, &bits, sizeof value);
    return ok;
}

bool KMessageReader::ReadDouble(double& value)
{
    uint64_t bits = 0;
    const bool ok = ReadInteger(bits);
    std::memcpy(&value, &bits, sizeof value);
    return ok;
}

bool KMessageReader::ReadString(std::string& text)
{
    // The length is taken back when the text does not follow, so a failed read moves nothing.
    const std::size_t start = position_;
    uint16_t length = 0;
    const uint8_t* b = nullptr;
    if (!ReadU16(length) || !Take(length, b)) {
        position_ = start;
        return false;
    }
    text.assign(reinterpret_cast<const char*>(b), length);
    return true;
}

bool KMessageReader::ReadBytes(uint8_t* destination, std::size_t count)
{
    const uint8_t* b = nullptr;
    if (!Take(count, b))
        return false;
    if (count != 0)
        std::memcpy(destination, b, count);
    return true;
}
