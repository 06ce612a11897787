// The Base64 of the event-log dump against OpenSSL's encoder and the dump's line layout.
#include "util/KBase64.h"

#include "framework/util/base64_reference.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The factor 97 is odd, so any 256 bytes in a row take each value once, bytes above 127 among
// them: 13, 110, 207, 48 and so on.
std::string Bytes(std::size_t n)
{
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(i * 97 + 13);
    return bytes;
}

std::string OpenSslBase64(const std::string& bytes)
{
    // Four characters for each three bytes begun, plus the NUL that EVP_EncodeBlock adds and
    // leaves out of its count: 46 bytes need 65.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

}

TEST(Base64, MatchesOpenSslInLinesOf64)
{
    // 46 and 47 bytes end a full line with pad characters, 48 without; 100 and 4800 span
    // several lines.
    for (std::size_t n : {1u, 2u, 3u, 4u, 45u, 46u, 47u, 48u, 49u, 100u, 4800u}) {
        SCOPED_TRACE(n);
        const std::string bytes = Bytes(n);
        const std::string text = KBase64::Encode(bytes.data(), bytes.size());
        const std::string plain = OpenSslBase64(bytes);

        ASSERT_EQ(text.compare(0, 2, "\r\n"), 0);
        std::string expected = "\r\n";
        for (std::size_t at = 0; at < plain.size(); at += 64) {
            const std::string line = plain.substr(at, 64);
            expected += line;
            // A full line gets one break even when it is padded; a short one gets it only with
            // padding. So 45 bytes, 60 characters without padding, end with no break.
            if (line.size() == 64 || line.back() == '=')
                expected += "\r\n";
        }
        EXPECT_EQ(text, expected);

        std::string decoded;
        ASSERT_TRUE(ReferenceDecodeBase64(text, decoded));
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(Base64, EightBytesAsTheDumpWritesThem)
{
    const unsigned char stamp[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(KBase64::Encode(stamp, sizeof stamp), "\r\nAQAAAAAAAAA=\r\n");
    // No bytes give no text, not even the leading line break.
    EXPECT_EQ(KBase64::Encode(stamp, 0), "");
}
