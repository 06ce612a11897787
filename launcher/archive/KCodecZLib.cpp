#include "launcher/archive/KCodecZLib.h"

#include "error/KErrorReport.h"
#include "launcher/archive/KCodecZLibErrors.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

using namespace KCodecZLibError;

namespace {

const std::size_t kPrefixSize = 4;
const int kBestCompression = 9;

// Deflate codes at most 258 bytes in two bits (one length and one distance code of one bit
// each), so no stream inflates to more than 1032 times its own size. The margin only keeps
// the bound clear of the stream's header and trailer.
const uint64_t kMaxExpansion = 1032;
const uint64_t kExpansionMargin = 64;

uint32_t ReadPrefix(const std::string& input)
{
    uint32_t n = 0;
    for (std::size_t i = 0; i < kPrefixSize; ++i)
        n |= static_cast<uint32_t>(static_cast<unsigned char>(input[i])) << (8 * i);
    return n;
}

void WritePrefix(std::string& output, uint32_t n)
{
    for (std::size_t i = 0; i < kPrefixSize; ++i)
        output[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

// Computed as the format's writers always have: the single-precision factor, widened.
std::size_t Room(uint32_t n)
{
    return static_cast<std::size_t>(static_cast<double>(n + 12) * static_cast<double>(1.001f) + 0.5);
}

Bytef* Bytes(std::string& text)
{
    return reinterpret_cast<Bytef*>(&text[0]);
}

const Bytef* Bytes(const std::string& text)
{
    return reinterpret_cast<const Bytef*>(text.data());
}

}

KCodecZLib::KCodecZLib(int level)
    : level_(level == -1 ? kBestCompression : level)
{
}

int KCodecZLib::Encode(std::string& output, const std::string& input)
{
    const std::size_t n = input.size();
    // The prefix holds 32 bits: a longer input could not be decoded to what it was.
    if (n > UINT32_MAX - 12)
        return K_ROOT_ERROR(kEncodeBuffer);
    const std::size_t room = Room(static_cast<uint32_t>(n));
    output.resize(room + kPrefixSize);
    uLongf length = room;
    const int result = compress2(Bytes(output) + kPrefixSize, &length, Bytes(input), n, level_);
    switch (result) {
    case Z_OK:
        if (length < room)
            output.resize(length + kPrefixSize);
        WritePrefix(output, static_cast<uint32_t>(n));
        return 0;
    case Z_MEM_ERROR:
        return K_ROOT_ERROR(kEncodeMemory);
    case Z_BUF_ERROR:
        return K_ROOT_ERROR(kEncodeBuffer);
    case Z_STREAM_ERROR:
        return K_ROOT_ERROR(kEncodeStream);
    default:
        return K_ROOT_ERROR(kEncodeUnknown);
    }
}

int KCodecZLib::Decode(std::string& output, const std::string& input)
{
    if (input.size() < kPrefixSize)
        return K_ROOT_ERROR(kDecodeData);
    const uint32_t n = ReadPrefix(input);
    const std::size_t streamSize = input.size() - kPrefixSize;
    // The prefix is the sender's word; the stream's own size bounds what it can inflate to,
    // so a forged prefix costs no memory beyond that.
    const uint64_t bound = streamSize * kMaxExpansion + kExpansionMargin;
    const std::size_t capacity = static_cast<std::size_t>(std::min<uint64_t>(n, bound));
    output.resize(capacity);
    uLongf length = capacity;
    int result = Z_OK;
    if (capacity == 0) {
        // zlib takes a destination of no bytes for a broken stream; one spare byte tells the
        // stream of nothing from one that holds more than its prefix announced.
        Bytef spare = 0;
        length = 1;
        result = uncompress(&spare, &length, Bytes(input) + kPrefixSize, streamSize);
        if (result == Z_OK && length != 0)
            result = Z_BUF_ERROR;
        length = 0;
    } else {
        result = uncompress(Bytes(output), &length, Bytes(input) + kPrefixSize, streamSize);
    }
    switch (result) {
    case Z_OK:
        if (length < capacity)
            output.resize(length);
        return 0;
    case Z_MEM_ERROR:
        return K_ROOT_ERROR(kDecodeMemory);
    case Z_BUF_ERROR:
        return K_ROOT_ERROR(kDecodeBuffer);
    case Z_DATA_ERROR:
        return K_ROOT_ERROR(kDecodeData);
    default:
        return K_ROOT_ERROR(kDecodeUnknown);
    }
}
