// The compressed document format byte for byte, round trips of every kind of input, and the
// refusals of damaged or forged documents.
#include "error/KErrorHandler.h"
#include "framework/archive/error_codes.h"
#include "framework/error/error_table.h"
#include "launcher/archive/KCodecZLib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes ints because braces reject a literal such as 0xDA as a narrowing conversion to char. Bytes
// are appended one at a time, so zeros inside a document are kept, where building from a plain
// string literal would stop at the first zero.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void. After
// a failed Encode the caller therefore still receives whatever is in the string.
std::string Encoded(const std::string& plain, int level = -1)
{
    KCodecZLib codec(level);
    std::string coded;
    EXPECT_EQ(codec.Encode(coded, plain), 0);
    return coded;
}

void SetPrefix(std::string& coded, uint32_t n)
{
    // Overwrites the first four bytes, lowest byte first, and leaves the stream behind them alone.
    // 5001 is 0x1389, so it is stored as 89 13 00 00. The string must already hold at least four
    // bytes.
    for (int i = 0; i < 4; ++i)
        coded[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

std::string Random(std::size_t n, uint32_t seed)
{
    // The standard fixes the sequence of mt19937 for a given seed, so a failing size gives the
    // same bytes on every run and platform.
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(random() & 0xFF);
    return s;
}

std::string EveryByte(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i & 0xFF);
    return s;
}

std::string Text(std::size_t n)
{
    std::string s;
    // Each line carries its own starting offset as serial: the first is C0 and 37 characters long,
    // so the second is C37. Lines are thus similar but not identical, which compresses well
    // without being trivial.
    while (s.size() < n)
        s += "<Device><Serial>C" + std::to_string(s.size() % 9973) + "</Serial></Device>\n";
    // The loop stops at or past n, so the last line is usually cut in the middle to give exactly n
    // characters.
    s.resize(n);
    return s;
}

}

TEST(CodecZLib, GoldenDocuments)
{
    const struct {
        std::string plain;
        std::string coded;
    } cases[] = {
        {"abc", Bytes({0x03, 0x00, 0x00, 0x00, 0x78, 0xDA, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27})},
        {"", Bytes({0x00, 0x00, 0x00, 0x00, 0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encoded(c.plain), c.coded) << c.plain;
        KCodecZLib codec(-1);
        // Starts non-empty so that the comparison below also proves Decode replaces old content,
        // which matters most for the empty document.
        std::string plain("left over");
        EXPECT_EQ(codec.Decode(plain, c.coded), 0);
        EXPECT_EQ(plain, c.plain);
    }
}

TEST(CodecZLib, Levels)
{
    EXPECT_EQ(KCodecZLib(-1).GetLevel(), 9);
    EXPECT_EQ(KCodecZLib(0).GetLevel(), 0);
    // -1 stands for level 9, so both calls must give identical bytes.
    EXPECT_EQ(Encoded("abc", -1), Encoded("abc", 9));
    EXPECT_NE(Encoded(Text(4000), 1), Encoded(Text(4000), 9));

    for (int level : {12, 10, -2}) {
        KCodecZLib codec(level);
        // The constructor stores an unusable level unchanged; only Encode refuses it.
        EXPECT_EQ(codec.GetLevel(), level);
        std::string coded;
        ClearErrors();
        EXPECT_EQ(codec.Encode(coded, "abc"), 1100202) << level;
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1100202});
        // Nothing is kept from the failure.
        EXPECT_EQ(codec.Encode(coded, ""), 1100202);
    }
}

// Every size from nothing to 200 KB, at the extreme levels, of text, of every byte value and
// of data that does not compress at all: the room given is always enough.
TEST(CodecZLib, RoundTrips)
{
    // Many sizes sit just below, on and just above a power of two, such as 16383, 16384 and 16385,
    // where buffer and block limits tend to show.
    const std::size_t sizes[] = {0, 1, 2, 3, 4, 11, 12, 13, 100, 255, 256, 1000, 4096, 16383, 16384, 16385,
                                 65535, 65536, 65537, 100000, 200 * 1024};
    for (int level : {0, 1, 9}) {
        KCodecZLib codec(level);
        for (std::size_t n : sizes) {
            for (const std::string& plain : {Random(n, static_cast<uint32_t>(n)), EveryByte(n), Text(n)}) {
                std::string coded;
                ASSERT_EQ(codec.Encode(coded, plain), 0) << "level " << level << " size " << n;
                // Must be fatal, since the next check indexes the first four bytes.
                ASSERT_GE(coded.size(), 4u);
                // Each byte goes through unsigned char first: at size 255 the lowest byte is 0xFF,
                // which a signed char would turn into -1 and spoil the whole sum. The largest
                // size, 204800, is 0x32000 and keeps the top byte zero.
                EXPECT_EQ(static_cast<unsigned char>(coded[0]) | static_cast<unsigned char>(coded[1]) << 8
                              | static_cast<unsigned char>(coded[2]) << 16 | static_cast<unsigned char>(coded[3]) << 24,
                          static_cast<long>(n));
                std::string back;
                ASSERT_EQ(codec.Decode(back, coded), 0) << "level " << level << " size " << n;
                ASSERT_EQ(back, plain) << "level " << level << " size " << n;
            }
        }
    }
}

TEST(CodecZLib, WrongPrefix)
{
    const std::string plain = Text(5000);
    KCodecZLib codec(-1);
    std::string out;

    // A prefix smaller than what the stream holds, down to the shortest stream of all: one byte
    // announced as none.
    const struct {
        std::string plain;
        uint32_t prefix;
    } smaller[] = {{plain, 4999}, {plain, 1}, {plain, 0}, {"ab", 1}, {"a", 0}};
    for (const auto& c : smaller) {
        SCOPED_TRACE(std::to_string(c.plain.size()) + " bytes announced as " + std::to_string(c.prefix));
        std::string coded = Encoded(c.plain);
        SetPrefix(coded, c.prefix);
        // The list compared below must hold this round's error alone, so the previous round's has
        // to go first.
        ClearErrors();
        EXPECT_EQ(codec.Decode(out, coded), 1100205);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1100205});
        EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(), KErrorMap::GetInstance()->GetText(1100205));
    }

    std::string coded = Encoded(plain);
    // The prefix acts as an upper limit: one byte too many is accepted, and the result takes its
    // length from the stream, 5000 and not 5001.
    SetPrefix(coded, 5001);
    EXPECT_EQ(codec.Decode(out, coded), 0);
    EXPECT_EQ(out, plain);

    // A forged prefix of 4 GiB costs no more memory than the stream can fill.
    SetPrefix(coded, 0xFFFFFFFFu);
    // A new string is needed because the capacity of one already used could come from earlier
    // decodes.
    std::string fresh;
    EXPECT_EQ(codec.Decode(fresh, coded), 0);
    EXPECT_EQ(fresh, plain);
    // Deflate expands by at most about 1032 to 1, so a factor of 1100 leaves a little slack while
    // staying far below the announced 4 GiB.
    EXPECT_LT(fresh.capacity(), coded.size() * 1100);
}

TEST(CodecZLib, DamagedDocuments)
{
    const std::string plain = Text(3000);
    const std::string coded = Encoded(plain);
    KCodecZLib codec(-1);
    std::string out;

    // Header, deflate data and checksum.
    for (std::size_t at : {std::size_t(4), std::size_t(5), std::size_t(20), coded.size() - 1}) {
        std::string altered = coded;
        // XOR with a non-zero value always changes the byte, so no position can pass by chance.
        altered[at] = static_cast<char>(altered[at] ^ 0x55);
        ClearErrors();
        EXPECT_EQ(codec.Decode(out, altered), 1100206) << at;
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1100206});
    }

    // A stream cut short: the output has room left, so zlib calls the data broken.
    for (std::size_t keep : {std::size_t(4), std::size_t(6), coded.size() / 2, coded.size() - 1}) {
        const int result = codec.Decode(out, coded.substr(0, keep));
        EXPECT_TRUE(result == 1100206 || result == 1100205) << keep << ": " << result;
    }

    // Shorter than the prefix: no document at all.
    for (std::size_t keep = 0; keep < 4; ++keep) {
        ClearErrors();
        EXPECT_EQ(codec.Decode(out, coded.substr(0, keep)), 1100206) << keep;
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1100206});
    }

    // The codec is as good as new.
    EXPECT_EQ(codec.Decode(out, coded), 0);
    EXPECT_EQ(out, plain);
}

TEST(CodecZLib, ErrorTable)
{
    // The third value of a row is the root flag. The other tests provoke only 1100202, 1100205 and
    // 1100206; the remaining codes are checked here alone. 1100208, just past the last code with a
    // text, is expected to have none.
    ExpectErrorTable(
        {
            {1100200, "KCodecZLib::Encode() Error  \n\t Not enough memory \n\t (KCODECZLIB_ENCODE_MEMERR)", true},
            {1100201, "KCodecZLib::Encode() Error  \n\t Destination buffer too small \n\t (KCODECZLIB_ENCODE_BUFERR)",
             true},
            {1100202,
             "KCodecZLib::Encode() Error  \n\t Invalid compression level parameter \n\t (KCODECZLIB_ENCODE_STREAMERR)",
             true},
            {1100203, "KCodecZLib::Encode() Error  \n\t Unknown Z-Lib error \n\t (KCODECZLIB_ENCODE_UNKNOWNERR)", true},
            {1100204, "KCodecZLib::Decode() Error  \n\t Not enough memory \n\t (KCODECZLIB_DECODE_MEMERR)", true},
            {1100205, "KCodecZLib::Decode() Error  \n\t Destination buffer too small \n\t (KCODECZLIB_DECODE_BUFERR)",
             true},
            {1100206, "KCodecZLib::Decode() Error  \n\t Invalid source buffer \n\t (KCODECZLIB_DECODE_DATAERR)", true},
            {1100207, "KCodecZLib::Decode() Error  \n\t Unknown Z-Lib error \n\t (KCODECZLIB_DECODE_UNKNOWNERR)", true},
            {1100208, "", false},
        },
        1100200, 1100299);
}
