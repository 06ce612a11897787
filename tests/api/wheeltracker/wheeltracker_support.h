#ifndef WHEELTRACKER_SUPPORT_H
#define WHEELTRACKER_SUPPORT_H

// The wheel-tracker records are no messages: these run their own body operations on exactly
// the bytes given, and write their golden bodies by hand.
#include "api/record_test_support.h"

#include <cstddef>
#include <vector>

// Encodes into a buffer of exactly the record's body length.
template <class Record>
Bytes Encoded(const Record& record, int* result = nullptr)
{
    Bytes out(record.GetBodyLength());
    KMessageWriter writer(out.data(), out.size());
    const int code = record.Encode(writer);
    if (result != nullptr)
        *result = code;
    else
        EXPECT_EQ(code, 0);
    out.resize(writer.Written());
    return out;
}

// Decodes from a heap copy of exactly the bytes given, so that a read past them is caught.
template <class Record>
int DecodeRecord(Record& record, const Bytes& body, std::size_t* consumed = nullptr)
{
    const Bytes copy(body);
    KMessageReader reader(copy.data(), copy.size());
    const int result = record.Decode(reader);
    if (consumed != nullptr)
        *consumed = reader.Consumed();
    return result;
}

// A lens body: the 4 x 4 matrix holds base + 0 .. 15 and the 2 x 3 matrix base + 100 .. 105 in
// the order they travel, the coefficients base + 200 .. 203, the value 7 and the parameters.
inline Bytes LensBody(double base, const std::vector<double>& parameters, int32_t count)
{
    Body body;
    for (int i = 0; i < 16; ++i)
        body.F64(base + i);
    for (int i = 0; i < 6; ++i)
        body.F64(base + 100 + i);
    for (int i = 0; i < 4; ++i)
        body.F64(base + 200 + i);
    body.U32(7).U32(static_cast<uint32_t>(count));
    for (double p : parameters)
        body.F64(p);
    return body;
}

inline Bytes LensBody(double base, const std::vector<double>& parameters)
{
    return LensBody(base, parameters, static_cast<int32_t>(parameters.size()));
}

// A probe body: the 4 x 3 matrix 1 .. 12 in the order it travels, then the frame's 16 doubles.
inline Bytes ProbeBody(const std::vector<double>& frame)
{
    Body body;
    for (int i = 1; i <= 12; ++i)
        body.F64(i);
    for (double v : frame)
        body.F64(v);
    return body;
}

// The 4 x 4 identity, in either order.
inline std::vector<double> Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

#endif
