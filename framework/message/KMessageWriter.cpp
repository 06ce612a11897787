/*
 * Stores values in a bounded buffer, lowest byte first. Numbers are reduced to unsigned bits and,
 * like raw bytes, reserve their space through Take, which checks the room and moves the cursor
 * before anything is stored. A refusal goes to Fail, whose flag blocks later writes and decides
 * Result.
 */
#include "message/KMessageWriter.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"

#include <cstring>

namespace {

const KErrorRegistrar kErrors[] = {
    {KMessageWriter::kErrorBodyTooLong,
     "KMessage::Encode(): Error \n\t The message body does not fit the space left for it. (KMESSAGE_ENCODE_BODYTOOLONG)", 1},
};

}

KMessageWriter::KMessageWriter(uint8_t* data, std::size_t capacity)
    : data_(data), capacity_(data ? capacity : 0)
{
}

bool KMessageWriter::Fail()
{
    // Only the first failure adds an error entry; later ones just return false.
    if (!failed_) {
        failed_ = true;
        KReportRoot(kErrorBodyTooLong, __LINE__, this);
    }
    return false;
}

bool KMessageWriter::Take(std::size_t count, uint8_t*& bytes)
{
    // Comparing with Remaining() avoids the overflow that position_ + count could have; position_
    // never passes capacity_, so the subtraction cannot wrap.
    if (failed_ || count > Remaining())
        return Fail();
    bytes = data_ + position_;
    position_ += count;
    return true;
}

int KMessageWriter::Result() const
{
    return failed_ ? kErrorBodyTooLong : 0;
}

bool KMessageWriter::WriteU8(uint8_t value)
{
    return WriteLittleEndian(value, 1);
}

bool KMessageWriter::WriteU16(uint16_t value)
{
    return WriteLittleEndian(value, 2);
}

bool KMessageWriter::WriteI16(int16_t value)
{
    // The cast keeps the bit pattern: -2 becomes 0xFFFE and goes out as FE, FF.
    return WriteLittleEndian(static_cast<uint16_t>(value), 2);
}

bool KMessageWriter::WriteU32(uint32_t value)
{
    return WriteLittleEndian(value, 4);
}

bool KMessageWriter::WriteI32(int32_t value)
{
    return WriteLittleEndian(static_cast<uint32_t>(value), 4);
}

bool KMessageWriter::WriteFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteLittleEndian(bits, 4);
}

bool KMessageWriter::WriteDouble(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteLittleEndian(bits, 8);
}

bool KMessageWriter::WriteLittleEndian(uint64_t value, std::size_t count)
{
    uint8_t* b = nullptr;
    if (!Take(count, b))
        return false;
    // With count 2, 0x1234 is stored as 34, then 12.
    for (std::size_t i = 0; i < count; ++i)
        b[i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

bool KMessageWriter::WriteString(const std::string& text)
{
    // Length and text go out together or not at all.
    if (text.size() > 0xFFFF || (!failed_ && 2 + text.size() > Remaining()))
        return Fail();
    return WriteU16(static_cast<uint16_t>(text.size())) &&
           WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool KMessageWriter::WriteBytes(const uint8_t* source, std::size_t count)
{
    uint8_t* b = nullptr;
    if (!Take(count, b))
        return false;
    // An empty write may come with null pointers, which memcpy must not be given even for zero
    // bytes.
    if (count != 0)
        std::memcpy(b, source, count);
    return true;
}
