/*
 * Turns Base64 text into bytes: line breaks are dropped, the padding is counted and left out, and
 * every four digits of 6 bits make three bytes. A wrong length leaves the output untouched, while
 * a later refusal may leave part of it filled.
 */
#ifndef TESTS_BASE64_REFERENCE_H
#define TESTS_BASE64_REFERENCE_H

#include <cstring>
#include <string>

// A plain Base64 decoder for checking what the program encodes: the standard alphabet, "="
// only at the end, CR and LF skipped, anything else refused.
inline bool ReferenceDecodeBase64(const std::string& text, std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string digits;
    for (char c : text) {
        if (c != '\r' && c != '\n')
            digits += c;
    }
    if (digits.size() % 4 != 0)
        return false;
    std::size_t pad = 0;
    while (pad < 2 && pad < digits.size() && digits[digits.size() - 1 - pad] == '=')
        ++pad;
    bytes.clear();
    unsigned bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < digits.size() - pad; ++i) {
        const char* at = std::strchr(alphabet, digits[i]);
        // strchr also finds the terminating zero of the alphabet, so a zero byte has to be refused
        // separately.
        if (at == nullptr || digits[i] == '\0')
            return false;
        bits = (bits << 6) | static_cast<unsigned>(at - alphabet);
        if (++count == 4) {
            bytes += static_cast<char>((bits >> 16) & 0xFF);
            bytes += static_cast<char>((bits >> 8) & 0xFF);
            bytes += static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    if (count == 3) {
        // Three digits hold 18 bits, two bytes and two spare bits that are dropped: "TWE=" gives
        // "Ma".
        bytes += static_cast<char>((bits >> 10) & 0xFF);
        bytes += static_cast<char>((bits >> 2) & 0xFF);
    } else if (count == 2) {
        bytes += static_cast<char>((bits >> 4) & 0xFF);
    } else if (count != 0) {
        return false;
    }
    return true;
}

#endif
