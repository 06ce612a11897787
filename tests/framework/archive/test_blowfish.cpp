// The cipher against published vectors and, as an independent reference, OpenSSL's Blowfish.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "archive/KBlowfish.h"

#include <openssl/blowfish.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Two digits make one byte, so an odd last digit is dropped, and std::stoul throws on a pair such
// as "zz". The parsing does not go through KBlowfish, which keeps the expected values independent
// of the hex code under test.
std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

std::string ToHex(const unsigned char* bytes, std::size_t n)
{
    // BytesToHex ends its output with a NUL, so the buffer needs one character more than the
    // digits: 17 for 8 bytes. The resize then cuts the NUL off, which would otherwise make the
    // comparisons fail.
    std::string hex(2 * n + 1, '\0');
    KBlowfish::BytesToHex(bytes, &hex[0], n);
    hex.resize(2 * n);
    return hex;
}

std::string ToHex(const std::vector<unsigned char>& bytes)
{
    return ToHex(bytes.data(), bytes.size());
}

// Takes one draw from the generator for each byte and keeps its low 8 bits. The sequence depends
// only on the caller's seed, so adding or reordering calls changes the data of later rounds.
std::vector<unsigned char> Random(std::mt19937& rng, std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

// Must stay longer than 56 bytes: the key length test cuts it at 56 and at 55 and compares both
// with the whole.
const std::string kDefaultKey = "Qm4Tz8Lw2Rk7Hs1Vd9Nf3Xb6Jp0Gc5Yu2Ea8Ki4Or7Wn1Dl3Ht6Zq9Mv5Sg0Bx2Fy8Cj4Pe1Uo7Ai3Kw9Ln5T";

}

TEST(BlowfishBlock, PublishedVectors)
{
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.key);
        const std::vector<unsigned char> key = FromHex(v.key);
        // ECB does not chain blocks, so the two zero halves of the initial vector have no part in
        // these results.
        const KBlowfish cipher(key.data(), static_cast<unsigned>(key.size()), 0, 0);
        std::vector<unsigned char> block = FromHex(v.plain);
        ASSERT_TRUE(cipher.EncryptBuffer(block.data(), block.size(), KBlowfish::kModeECB));
        EXPECT_EQ(ToHex(block), v.cipher);
        ASSERT_TRUE(cipher.DecryptBuffer(block.data(), block.size(), KBlowfish::kModeECB));
        EXPECT_EQ(ToHex(block), v.plain);

        // The block functions see the halves big-endian.
        const std::vector<unsigned char> plain = FromHex(v.plain);
        // The casts come before the shifts because a byte such as 0xFE shifted left by 24 as an
        // int would reach the sign bit. The bytes 01 23 45 67 give 0x01234567.
        uint32_t left = (uint32_t(plain[0]) << 24) | (uint32_t(plain[1]) << 16) | (uint32_t(plain[2]) << 8) | plain[3];
        uint32_t right = (uint32_t(plain[4]) << 24) | (uint32_t(plain[5]) << 16) | (uint32_t(plain[6]) << 8) | plain[7];
        cipher.EncryptBlock(left, right);
        char words[17];
        // EncryptBlock changes both halves in place. The width of 8 keeps leading zeros: the
        // cipher text 0ACEAB0F... would otherwise lose its first digit.
        std::snprintf(words, sizeof words, "%08X%08X", left, right);
        EXPECT_EQ(std::string(words), v.cipher);
    }
}

TEST(BlowfishBuffer, PublishedChainedVector)
{
    // 29 bytes of text and its NUL, padded with zeros to four blocks.
    const std::vector<unsigned char> key = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
    // The initial vector goes in as two big-endian halves, here standing for the bytes FE DC BA 98
    // 76 54 32 10.
    const KBlowfish cipher(key.data(), static_cast<unsigned>(key.size()), 0xFEDCBA98, 0x76543210);
    std::vector<unsigned char> data(32, 0);
    // Only the 28 characters are copied. The last 4 of the 32 bytes, the NUL among them, are zero
    // from the vector's construction.
    std::memcpy(data.data(), "7654321 Now is the time for ", 28);
    ASSERT_TRUE(cipher.EncryptBuffer(data.data(), data.size(), KBlowfish::kModeCBC));
    EXPECT_EQ(ToHex(data), "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
}

TEST(BlowfishBuffer, AgreesWithOpenSslInEveryMode)
{
    // A fixed seed makes each run use the same keys, texts and vectors, so the round number in a
    // failure is enough to reproduce it.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        // Key lengths run from 1 to 56 bytes, and the texts from 8 to 512 bytes in whole blocks,
        // since other lengths are refused.
        const std::vector<unsigned char> key = Random(rng, 1 + rng() % 56);
        const std::vector<unsigned char> plain = Random(rng, 8 * (1 + rng() % 64));
        const std::vector<unsigned char> iv = Random(rng, 8);
        const uint32_t ivLeft = (uint32_t(iv[0]) << 24) | (uint32_t(iv[1]) << 16) | (uint32_t(iv[2]) << 8) | iv[3];
        const uint32_t ivRight = (uint32_t(iv[4]) << 24) | (uint32_t(iv[5]) << 16) | (uint32_t(iv[6]) << 8) | iv[7];
        const KBlowfish cipher(key.data(), static_cast<unsigned>(key.size()), ivLeft, ivRight);

        BF_KEY reference;
        BF_set_key(&reference, static_cast<int>(key.size()), key.data());

        std::vector<unsigned char> expected(plain.size());
        // BF_ecb_encrypt handles a single 8-byte block per call, unlike the CBC and CFB functions
        // below, which take the whole length.
        for (std::size_t at = 0; at < plain.size(); at += 8)
            BF_ecb_encrypt(plain.data() + at, expected.data() + at, &reference, BF_ENCRYPT);
        std::vector<unsigned char> ours(plain.size());
        ASSERT_TRUE(cipher.EncryptBuffer(plain.data(), ours.data(), plain.size(), KBlowfish::kModeECB));
        EXPECT_EQ(ours, expected) << "ECB, round " << round;

        // OpenSSL writes the chaining state back into the vector it is given, so it gets a copy.
        // The copy must be set to iv again before the CFB call, or that would start from the last
        // CBC block.
        std::vector<unsigned char> chain(iv);
        BF_cbc_encrypt(plain.data(), expected.data(), static_cast<long>(plain.size()), &reference, chain.data(),
                       BF_ENCRYPT);
        ASSERT_TRUE(cipher.EncryptBuffer(plain.data(), ours.data(), plain.size(), KBlowfish::kModeCBC));
        EXPECT_EQ(ours, expected) << "CBC, round " << round;

        chain = iv;
        // The offset within the current key stream block; it has to be 0 for a new stream.
        int used = 0;
        BF_cfb64_encrypt(plain.data(), expected.data(), static_cast<long>(plain.size()), &reference, chain.data(),
                         &used, BF_ENCRYPT);
        ASSERT_TRUE(cipher.EncryptBuffer(plain.data(), ours.data(), plain.size(), KBlowfish::kModeCFB));
        EXPECT_EQ(ours, expected) << "CFB, round " << round;

        // In place and back, in each mode; any other mode value is ECB.
        for (int mode : {0, 1, 2, 3, -1}) {
            std::vector<unsigned char> buffer(plain);
            ASSERT_TRUE(cipher.EncryptBuffer(buffer.data(), buffer.size(), mode));
            if (mode == 3 || mode == -1) {
                // At this point ours still holds the CFB result or that of an earlier pass, so the
                // ECB text is computed afresh for the comparison.
                ASSERT_TRUE(cipher.EncryptBuffer(plain.data(), ours.data(), plain.size(), KBlowfish::kModeECB));
                EXPECT_EQ(buffer, ours);
            }
            // The same object decrypts what it has just encrypted. This works in the chained modes
            // only because each call starts again from the vector given to the constructor.
            ASSERT_TRUE(cipher.DecryptBuffer(buffer.data(), buffer.size(), mode));
            EXPECT_EQ(buffer, plain) << "mode " << mode;
        }
    }
}

TEST(BlowfishBuffer, LengthsThatAreNotWholeBlocksAreRefused)
{
    const KBlowfish cipher(std::string("key"), 0, 0);
    unsigned char buffer[16] = {1, 2, 3};
    unsigned char copy[16];
    std::memcpy(copy, buffer, sizeof buffer);
    for (std::size_t length : {0, 7, 9, 15}) {
        EXPECT_FALSE(cipher.EncryptBuffer(buffer, length, KBlowfish::kModeECB));
        EXPECT_FALSE(cipher.DecryptBuffer(buffer, length, KBlowfish::kModeCBC));
    }
    // Lengths 9 and 15 contain one whole block, so this also shows that a refused call does not
    // process the part that would fit.
    EXPECT_EQ(std::memcmp(buffer, copy, sizeof buffer), 0);
}

TEST(BlowfishKey, OnlyTheFirst56BytesCount)
{
    const std::string text = "the same text under two keys";
    std::string full = text;
    std::string first56 = text;
    std::string first55 = text;
    KBlowfish(kDefaultKey, 0, 0).EncryptHexString(full, 0);
    KBlowfish(kDefaultKey.substr(0, 56), 0, 0).EncryptHexString(first56, 0);
    KBlowfish(kDefaultKey.substr(0, 55), 0, 0).EncryptHexString(first55, 0);
    EXPECT_EQ(full, first56);
    // Equality with the 56-byte key alone would also hold if fewer bytes counted. This shows that
    // byte 56 still does.
    EXPECT_NE(full, first55);

    // A one-byte key repeats across the whole schedule; key bytes above 127 are not
    // sign-extended (OpenSSL reads them unsigned too).
    for (unsigned char byte : {0x41, 0xC3}) {
        // Blowfish mixes the key into 18 subkeys of 4 bytes, 72 in all, so 72 equal bytes spell
        // out the repetition of a one-byte key. A sign-extended 0xC3 would enter as 0xFFFFFFC3 and
        // change the result.
        const std::vector<unsigned char> repeated(72, byte);
        BF_KEY reference;
        BF_set_key(&reference, 72, repeated.data());
        unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        unsigned char expected[8];
        // The reference must be computed first, because the cipher below overwrites block in
        // place.
        BF_ecb_encrypt(block, expected, &reference, BF_ENCRYPT);
        const KBlowfish cipher(&byte, 1, 0, 0);
        ASSERT_TRUE(cipher.EncryptBuffer(block, 8, KBlowfish::kModeECB));
        EXPECT_EQ(std::memcmp(block, expected, 8), 0) << int(byte);
    }
}

TEST(BlowfishHexText, PaddingAndLengths)
{
    const KBlowfish cipher(kDefaultKey, 0, 0);
    struct Case {
        std::string text;
        std::size_t hexLength;
    };
    // The text and a closing NUL are padded to whole blocks, and each byte becomes two digits.
    // "abcdefg" needs 7 + 1 = 8 bytes, so 16 digits; "abcdefgh" needs 9, padded to 16, so 32; 17
    // characters need 18, padded to 24, so 48.
    const Case cases[] = {{"a", 16}, {"abcde", 16}, {"abcdefg", 16}, {"abcdefgh", 32}, {std::string(17, 'x'), 48}};
    for (const Case& c : cases) {
        std::string text = c.text;
        ASSERT_TRUE(cipher.EncryptHexString(text, 0));
        EXPECT_EQ(text.size(), c.hexLength) << c.text;
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }

    std::string empty;
    EXPECT_FALSE(cipher.EncryptHexString(empty, 0));
    EXPECT_TRUE(empty.empty());
}

TEST(BlowfishHexText, RoundTripInEachModeAndRepeatable)
{
    const KBlowfish cipher(std::string("k"), 0x01234567, 0x89ABCDEF);
    const std::string text = "Settings <with> & bytes \xC3\xA9\r\n and more than one block of text";
    for (int mode : {0, 1, 2}) {
        std::string first = text;
        std::string second = text;
        ASSERT_TRUE(cipher.EncryptHexString(first, mode));
        ASSERT_TRUE(cipher.EncryptHexString(second, mode));
        EXPECT_EQ(first, second) << "the chain restarts on every call, mode " << mode;
        ASSERT_TRUE(cipher.DecryptHexString(first, mode));
        EXPECT_EQ(first, text) << "mode " << mode;
    }
}

TEST(BlowfishHexText, TextIsCutAtItsFirstNul)
{
    const KBlowfish cipher(std::string("k"), 0, 0);
    // The explicit length of 12 carries the text past its NUL; without it the string would end at
    // "before".
    std::string text("before\0after", 12);
    ASSERT_TRUE(cipher.EncryptHexString(text, 0));
    // The cut happens on decrypting, not here: all 12 bytes and the closing NUL make 13, padded to
    // 16, so 32 digits. "before" alone would give 16.
    EXPECT_EQ(text.size(), 32u);
    ASSERT_TRUE(cipher.DecryptHexString(text, 0));
    EXPECT_EQ(text, "before");
}

TEST(BlowfishHexText, AcceptedHexLengths)
{
    const KBlowfish cipher(std::string("k"), 0, 0);
    std::string sixteen = "abc";
    ASSERT_TRUE(cipher.EncryptHexString(sixteen, 0));

    struct Case {
        std::string hex;
        bool accepted;
    };
    // A length is accepted if it is a nonzero multiple of 16, or one more than that: 16, 17, 32
    // and 33 pass, while 0, 15, 24 and 34 do not. Refused text must come back unchanged.
    const Case cases[] = {
        {"", false},
        {sixteen.substr(0, 15), false},
        {sixteen + "01234567", false},
        {sixteen, true},
        {sixteen + "Z", true},
        {sixteen + sixteen, true},
        {sixteen + sixteen + "F", true},
        {sixteen + sixteen + "F0", false},
    };
    for (const Case& c : cases) {
        std::string text = c.hex;
        EXPECT_EQ(cipher.DecryptHexString(text, 0), c.accepted) << c.hex.size();
        if (!c.accepted) {
            EXPECT_EQ(text, c.hex);
        }
    }
    // The extra character takes no part in decoding, so it need not even be a hex digit.
    std::string oneExtra = sixteen + "Z";
    ASSERT_TRUE(cipher.DecryptHexString(oneExtra, 0));
    EXPECT_EQ(oneExtra, "abc");
}

TEST(BlowfishHexText, PairRule)
{
    struct Case {
        const char* pair;
        int byte;
    };
    // Reading stops at the first character that is not 0-9 or A-F, and the digits before it form
    // the value. "Af" gives 0x0A, not 0xA0, "1g" gives 0x01, and "a0" gives 0 because its first
    // character already fails.
    const Case cases[] = {{"00", 0x00}, {"9F", 0x9F}, {"A0", 0xA0}, {"FF", 0xFF}, {"a0", 0x00}, {"Af", 0x0A},
                          {"G1", 0x00}, {"1g", 0x01}, {"-1", 0x00}, {"7 ", 0x07}};
    for (const Case& c : cases) {
        // No case expects 0x55, so a call that left the byte unwritten would be noticed.
        unsigned char byte = 0x55;
        KBlowfish::HexToByte(c.pair, byte);
        EXPECT_EQ(byte, c.byte) << c.pair;
    }

    // The filler makes a missing terminator show: the string comparison needs ByteToHex to write a
    // NUL as the third character.
    char out[3] = {'x', 'x', 'x'};
    KBlowfish::ByteToHex(0xA7, out);
    EXPECT_STREQ(out, "A7");

    const unsigned char bytes[] = {0x00, 0x1F, 0xE0};
    char hex[7];
    KBlowfish::BytesToHex(bytes, hex, 3);
    EXPECT_STREQ(hex, "001FE0");
    unsigned char back[3];
    KBlowfish::HexToBytes(hex, back, 3);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
}

TEST(BlowfishHexText, LowerCaseHexDoesNotDecodeAlike)
{
    const KBlowfish cipher(std::string("key"), 0, 0);
    std::string upper = "some settings";
    ASSERT_TRUE(cipher.EncryptHexString(upper, 0));
    std::string lower = upper;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Guards the test itself: hex text made of decimal digits alone would be the same in lower
    // case and prove nothing.
    ASSERT_NE(lower, upper);
    std::string decrypted = upper;
    ASSERT_TRUE(cipher.DecryptHexString(decrypted, 0));
    // Lower-case text still reports success, since its length is valid. Its letters merely end
    // their pairs early, so the blocks decrypt to something else, and the return value cannot be
    // used to detect the wrong case.
    ASSERT_TRUE(cipher.DecryptHexString(lower, 0));
    EXPECT_EQ(decrypted, "some settings");
    EXPECT_NE(lower, decrypted);
}
