// The compressed documents the launcher reads: KCodecZLib::Decode on bytes from outside. A
// document that decodes holds at most the length its prefix announces, and encodes, at the
// level the input names, to a document that decodes to the same bytes; a refused one leaves
// its code in the error tree. Plain bytes encoded at any level decode to themselves.
//
// Input: a byte whose low bit chooses decoding (0) or encoding (1) of the rest and whose
// upper bits give the level (0 to 9, and -1 for 10 and above).

#include "fuzz_support.h"
#include "launcher/archive/KCodecZLib.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

void RoundTrip(int level, const std::string& plain)
{
    KCodecZLib codec(level);
    std::string encoded;
    fuzz::Check(codec.Encode(encoded, plain) == 0, "plain bytes do not encode");
    std::string decoded;
    fuzz::Check(codec.Decode(decoded, encoded) == 0, "an encoded document does not decode");
    fuzz::Check(decoded == plain, "an encoded document decodes to other bytes");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const int level = data[0] >> 1 > 9 ? -1 : data[0] >> 1;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) != 0) {
        RoundTrip(level, input);
        return 0;
    }
    KCodecZLib codec(level);
    std::string plain;
    if (codec.Decode(plain, input) != 0) {
        fuzz::Check(KErrorHandler::GetInstance()->GetRootErrorCode() != 0, "a refused document leaves no error");
        return 0;
    }
    uint32_t announced = 0;
    fuzz::Check(input.size() >= sizeof announced, "a document shorter than its prefix decodes");
    std::memcpy(&announced, input.data(), sizeof announced);
    fuzz::Check(plain.size() <= announced, "a document decodes to more than it announces");
    RoundTrip(level, plain);
    return 0;
}
