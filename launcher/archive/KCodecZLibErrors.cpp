// The texts of the zlib codec's error codes. This unit stands alone (it needs nothing but the
// registrar) so that a deliverable can register the table without the codec.
#include "launcher/archive/KCodecZLibErrors.h"

#include "error/KErrorRegistrar.h"

namespace {

using namespace KCodecZLibError;

// The texts are shown and compared as they stand, double blanks included.
const KErrorRegistrar kErrors[] = {
    {kEncodeMemory, "KCodecZLib::Encode() Error  \n\t Not enough memory \n\t (KCODECZLIB_ENCODE_MEMERR)", 1},
    {kEncodeBuffer, "KCodecZLib::Encode() Error  \n\t Destination buffer too small \n\t (KCODECZLIB_ENCODE_BUFERR)", 1},
    {kEncodeStream,
     "KCodecZLib::Encode() Error  \n\t Invalid compression level parameter \n\t (KCODECZLIB_ENCODE_STREAMERR)", 1},
    {kEncodeUnknown, "KCodecZLib::Encode() Error  \n\t Unknown Z-Lib error \n\t (KCODECZLIB_ENCODE_UNKNOWNERR)", 1},
    {kDecodeMemory, "KCodecZLib::Decode() Error  \n\t Not enough memory \n\t (KCODECZLIB_DECODE_MEMERR)", 1},
    {kDecodeBuffer, "KCodecZLib::Decode() Error  \n\t Destination buffer too small \n\t (KCODECZLIB_DECODE_BUFERR)", 1},
    {kDecodeData, "KCodecZLib::Decode() Error  \n\t Invalid source buffer \n\t (KCODECZLIB_DECODE_DATAERR)", 1},
    {kDecodeUnknown, "KCodecZLib::Decode() Error  \n\t Unknown Z-Lib error \n\t (KCODECZLIB_DECODE_UNKNOWNERR)", 1},
};

}
