/*
 * Holds the longer reads of KMessageReader. Each takes its bytes through Take, which checks what
 * remains before the cursor moves; a shortfall ends in Fail, whose flag stops the reads that
 * follow.
 */
#include "message/KMessageReader.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"

#include <cstring>
#include <type_traits>

namespace {

const KErrorRegistrar kErrors[] = {
    {KMessageReader::kErrorBodyTooShort,
     "KMessage::Decode(): Error \n\t The message body ends before the fields it announces. (KMESSAGE_DECODE_BODYTOOSHORT)", 1},
};

}

// Returns false in every case so that callers can return it directly; only the first call adds an
// entry to the error tree.
bool KMessageReader::Fail()
{
    if (!failed_) {
        failed_ = true;
        KReportRoot(kErrorBodyTooShort, __LINE__, this);
    }
    return false;
}

bool KMessageReader::ReadString(std::string& text)
{
    // The length is taken back when the text does not follow, so a failed read moves nothing.
    const std::size_t start = position_;
    uint16_t length = 0;
    const uint8_t* b = nullptr;
    // If the length says 5 but 3 bytes follow, ReadU16 has already moved 2 bytes when Take fails,
    // hence the reset.
    if (!ReadU16(length) || !Take(length, b)) {
        position_ = start;
        return false;
    }
    text.assign(reinterpret_cast<const char*>(b), length);
    return true;
}

template <typename T>
bool KMessageReader::ReadArray(T* values, std::size_t count)
{
    const uint8_t* b = nullptr;
    // Require must come first: it divides rather than multiplies, so the product passed to Take
    // cannot wrap.
    if (!Require(count, sizeof(T)) || !Take(sizeof(T) * count, b))
        return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The wire's order is the host's: the values are the bytes.
    if (count != 0)
        std::memcpy(values, b, sizeof(T) * count);
#else
    using Bits = typename std::conditional<sizeof(T) == 2, uint16_t,
                                           typename std::conditional<sizeof(T) == 4, uint32_t, uint64_t>::type>::type;
    for (std::size_t i = 0; i < count; ++i) {
        // Bits has T's width, so copying it keeps a float's bit pattern, where a conversion would
        // change it.
        const auto bits = static_cast<Bits>(LittleEndian<sizeof(T)>(b + sizeof(T) * i));
        std::memcpy(&values[i], &bits, sizeof(T));
    }
#endif
    return true;
}

bool KMessageReader::ReadU16Array(uint16_t* values, std::size_t count)
{
    return ReadArray(values, count);
}

bool KMessageReader::ReadFloatArray(float* values, std::size_t count)
{
    static_assert(sizeof(float) == 4, "a float on the wire is the 4-byte single");
    return ReadArray(values, count);
}

bool KMessageReader::ReadBytes(uint8_t* destination, std::size_t count)
{
    const uint8_t* b = nullptr;
    if (!Take(count, b))
        return false;
    // With a count of 0 both pointers may be null, which memcpy does not allow.
    if (count != 0)
        std::memcpy(destination, b, count);
    return true;
}
