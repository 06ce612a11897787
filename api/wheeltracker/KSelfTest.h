#ifndef KSELFTEST_H
#define KSELFTEST_H

#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The first half of the wheel-tracker self-tests: the original encodes into a buffer 20 bytes
// longer than its body, which must be exactly bodyLength bytes, and the copy decodes from that
// buffer, reading exactly as many. A failed encode or decode adds code as a cascade entry; a
// wrong length starts the tree with it. 0 when both steps passed; the caller compares the
// contents.
template <class Body>
int RoundTrip(const Body& original, Body& copy, std::size_t bodyLength, int code)
{
    std::vector<uint8_t> buffer(bodyLength + 20);
    KMessageWriter writer(buffer.data(), buffer.size());
    if (original.Encode(writer) != 0)
        return KReportCascade(code, __LINE__, &original);
    if (writer.Written() != bodyLength)
        return KReportRoot(code, __LINE__, &original);
    KMessageReader reader(buffer.data(), buffer.size());
    if (copy.Decode(reader) != 0)
        return KReportCascade(code, __LINE__, &original);
    if (reader.Consumed() != bodyLength)
        return KReportRoot(code, __LINE__, &original);
    return 0;
}

#endif
