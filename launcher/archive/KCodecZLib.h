#ifndef KCODECZLIB_H
#define KCODECZLIB_H

#include "launcher/archive/KCodec.h"

// The compressed document format: the plain length as an unsigned 32-bit little-endian
// number, then the zlib stream (RFC 1950 around RFC 1951 deflate data, with its checksum) of
// the plain bytes. An empty input is the length 0 and the stream of no bytes.
//
// Each operation is one zlib call into a buffer sized in advance; nothing is kept between
// calls, so a failure leaves the codec usable. Errors: KCodecZLibErrors.h.
class KCodecZLib : public KCodec {
public:
    // -1 stands for 9, the best compression; a level zlib refuses fails every Encode.
    explicit KCodecZLib(int level);

    int GetLevel() const { return level_; }

    // The stream is given room for (n + 12) x 1.001 + 0.5 bytes, truncated, at least zlib's
    // documented bound for one-call compression. On failure the output holds bytes of no
    // meaning. An input whose length does not fit the prefix is refused with 1100201.
    int Encode(std::string& output, const std::string& input) override;

    // The prefix sizes the output, so a stream that inflates to more than it announces fails
    // with 1100205; one that inflates to less gives the bytes it holds. On failure the output
    // holds bytes of no meaning.
    int Decode(std::string& output, const std::string& input) override;

private:
    int level_;
};

#endif
