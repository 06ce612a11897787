#ifndef RECORD_TEST_SUPPORT_H
#define RECORD_TEST_SUPPORT_H

// Wire bodies written out by hand (Body, in message_body_support.h) and the bounded cursors
// the transport hands a message, for the client's measurement records.
#include "framework/archive/error_codes.h"
#include "framework/message/message_body_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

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
