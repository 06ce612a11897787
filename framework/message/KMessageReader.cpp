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

bool KMessageReader::Fail()
{
    if (!failed_) {
        failed_ = true;
        KReportRoot(kErrorBodyTooShort, __LINE__, this);
    }
    return false;
}

bool KMessageReader::Require(std::size_t count, std::size_t size)
{
    if (failed_ || (size != 0 && count > Remaining() / size))
        return Fail();
    return true;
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
