#ifndef RECORD_TEST_SUPPORT_H
#define RECORD_TEST_SUPPORT_H

// Wire bodies written out by hand (little-endian, IEEE-754 images, nothing aligned) and the
// bounded cursors the transport hands a message, for the client's measurement records.
#include "framework/archive/error_codes.h"
#include "framework/message/message_body_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

class Body {
public:
    Body& U8(uint8_t v) { return Little(v, 1); }
    Body& U16(uint16_t v) { return Little(v, 2); }
    Body& U32(uint32_t v) { return Little(v, 4); }
    Body& F32(float v)
    {
        uint32_t image;
        std::memcpy(&image, &v, 4);
        return Little(image, 4);
    }
    Body& F64(double v)
    {
        uint64_t image;
        std::memcpy(&image, &v, 8);
        return Little(image, 8);
    }
    Body& Append(const Bytes& more)
    {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }
    operator Bytes() const { return bytes_; }

private:
    Body& Little(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes bytes_;
};

inline Bytes EncodeBody(const KMessage& message, int& result)
{
    return Encode(message, result);
}

inline Bytes EncodeBody(const KMessage& message)
{
    int result = -1;
    Bytes out = Encode(message, result);
    EXPECT_EQ(result, 0);
    return out;
}

inline int DecodeBody(KMessage& message, const Bytes& body, std::size_t* consumed = nullptr)
{
    std::size_t read = 0;
    const int result = Decode(message, body, read);
    if (consumed != nullptr)
        *consumed = read;
    return result;
}

// Every proper prefix of a body fails to decode into a record that make gives, with the code
// expected and an error tree.
inline void ExpectEveryTruncationFails(const Bytes& body, const std::function<std::unique_ptr<KMessage>()>& make,
                                       int expectedCode)
{
    for (std::size_t n = 0; n < body.size(); ++n) {
        const std::unique_ptr<KMessage> record = make();
        const Bytes prefix(body.begin(), body.begin() + n);
        ClearErrors();
        EXPECT_EQ(DecodeBody(*record, prefix), expectedCode) << "decoding the first " << n << " bytes";
        EXPECT_NE(KErrorHandler::GetInstance()->GetRootErrorCode(), 0) << n;
    }
}

#endif
