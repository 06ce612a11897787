// The texts of the Blowfish codec's error codes (class number 11003). The client API has no
// such codec; the measuring driver has, and reports these codes in its error replies.
#include "error/KErrorRegistrar.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {1100300, "KCodecBlowFish::Encode() Error \n\t (KCODECBLOWFISH_ENCODE)", 1},
    {1100301, "KCodecBlowFish::Decode() Error \n\t (KCODECBLOWFISH_DECODE)", 1},
};

}
