// The file-transfer messages from the measuring driver: the description of a transfer (154)
// and the reply to a transfer command (156). Each body decoded is checked by the family's rules
// (fuzz_body.h).
//
// Input: a byte choosing the message, then bodies (a 16-bit length and the bytes each).

#include "api/driver/KMessageFileTransfer.h"
#include "api/driver/KMessageFileTransferReply.h"
#include "fuzz_body.h"

#include <cstdint>
#include <vector>

namespace {

const std::vector<fuzz::BodyKind>& Kinds()
{
    static const std::vector<fuzz::BodyKind> kinds = {fuzz::Kind(fuzz::MakeByClass(154), false),
                                                      fuzz::Kind(fuzz::MakeByClass(156), false)};
    return kinds;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::DecodeSelected(Kinds(), data, size);
    return 0;
}
