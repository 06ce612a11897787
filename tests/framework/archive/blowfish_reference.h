#ifndef TESTS_BLOWFISH_REFERENCE_H
#define TESTS_BLOWFISH_REFERENCE_H

// OpenSSL's Blowfish as an independent reader of what the program enciphers under the
// archive's default key. The including test is built with K_TEST_DEFAULT_KEY_BYTES, the key
// the build configured, and links OpenSSL::Crypto.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/blowfish.h>

#include <algorithm>
#include <string>

inline const std::string& ReferenceDefaultKey()
{
    static const char bytes[] = {K_TEST_DEFAULT_KEY_BYTES};
    static const std::string key(bytes, sizeof bytes);
    return key;
}

// Upper-case hex text of whole 8-byte blocks, deciphered in ECB under the default key (its
// first 56 bytes, as Blowfish takes them) and cut at the first NUL. False for any other text.
inline bool ReferenceDecryptHex(const std::string& hex, std::string& plain)
{
    if (hex.empty() || hex.size() % 16 != 0)
        return false;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    std::string bytes(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(hex[2 * i]);
        const int low = digit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    const std::string& key = ReferenceDefaultKey();
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(std::min<std::size_t>(key.size(), 56)),
               reinterpret_cast<const unsigned char*>(key.data()));
    for (std::size_t at = 0; at < bytes.size(); at += 8) {
        unsigned char* block = reinterpret_cast<unsigned char*>(&bytes[at]);
        BF_ecb_encrypt(block, block, &schedule, BF_DECRYPT);
    }
    plain = bytes.substr(0, bytes.find('\0'));
    return true;
}

#endif
