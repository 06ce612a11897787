// The texts of the chained codec's error codes (class number 11001). The client API has no
// such codec; the measuring driver has, and reports these codes in its error replies.
#include "error/KErrorRegistrar.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {1100100, "KCodecMulti::Encode() Error \n\t (KCODECMULTI_ENCODE)", 0},
    {1100101, "KCodecMulti::Decode() Error \n\t (KCODECMULTI_DECODE)", 0},
};

}
