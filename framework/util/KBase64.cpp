/*
 * Turns bytes into Base64 text three at a time: one loop encodes the whole groups and breaks the
 * lines, and the one or two bytes left over become a last padded group.
 */
#include "util/KBase64.h"

#include <cstdint>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kLineEnd[] = "\r\n";
const std::size_t kGroupsPerLine = 16;  // 64 characters

}

std::string KBase64::Encode(const void* data, std::size_t length)
{
    std::string out;
    if (length == 0)
        return out;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    const std::size_t groups = (length + 2) / 3;
    // Room for the opening line break, one after each 16 groups and one after a padded group, so
    // the appends never reallocate.
    out.reserve(4 * groups + 2 * (groups / kGroupsPerLine + 2));
    out += kLineEnd;

    const std::size_t whole = length / 3;
    for (std::size_t g = 0; g < whole; ++g, in += 3) {
        const uint32_t bits = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
        out += kAlphabet[(bits >> 18) & 63];
        out += kAlphabet[(bits >> 12) & 63];
        out += kAlphabet[(bits >> 6) & 63];
        out += kAlphabet[bits & 63];
        if ((g + 1) % kGroupsPerLine == 0)
            out += kLineEnd;
    }

    const std::size_t rest = length - 3 * whole;
    if (rest != 0) {
        // A single byte 0x4D gives the indexes 19 and 16, so its text is TQ==.
        const uint32_t bits = (uint32_t(in[0]) << 16) | (rest == 2 ? uint32_t(in[1]) << 8 : 0);
        out += kAlphabet[(bits >> 18) & 63];
        out += kAlphabet[(bits >> 12) & 63];
        out += rest == 2 ? kAlphabet[(bits >> 6) & 63] : '=';
        out += '=';
        out += kLineEnd;
    }
    return out;
}
