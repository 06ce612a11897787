#ifndef KLOGRECORD_H
#define KLOGRECORD_H

#include <cstdint>

// One logged event. The dump writes the ring as raw bytes, so field order and widths are part
// of the dump format. A record of 36 zero bytes is an empty slot.
struct KLogRecord {
    uint32_t seconds;
    uint32_t microseconds;
    int32_t eventType;
    int32_t code;
    int32_t classNumber;
    int32_t number;
    uint32_t object;
    uint32_t extra;
    uint32_t thread;
};

static_assert(sizeof(KLogRecord) == 36, "KLogRecord is nine 32-bit fields");

#endif
