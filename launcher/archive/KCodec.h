#ifndef KCODEC_H
#define KCODEC_H

#include <string>

// Turns a byte string into a coded one and back. Byte strings are standard strings used as
// byte containers: any byte value, zero included, and the length is the byte count. The
// output comes first in both operations; each returns 0 or the error code it reported.
class KCodec {
public:
    virtual ~KCodec() = default;

    virtual int Encode(std::string& output, const std::string& input) = 0;
    virtual int Decode(std::string& output, const std::string& input) = 0;
};

#endif
