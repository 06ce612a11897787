#ifndef KCODECZLIBERRORS_H
#define KCODECZLIBERRORS_H

// The error codes of the zlib codec (class number 11002), all root errors. Their texts are
// registered by KCodecZLibErrors.cpp, which any deliverable that shows these codes lists among
// its sources, also one that never codes anything itself.
namespace KCodecZLibError {

enum : int {
    kEncodeMemory = 1100200,
    kEncodeBuffer = 1100201,
    kEncodeStream = 1100202,
    kEncodeUnknown = 1100203,
    kDecodeMemory = 1100204,
    kDecodeBuffer = 1100205,
    kDecodeData = 1100206,
    kDecodeUnknown = 1100207,
};

}

#endif
