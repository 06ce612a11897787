#ifndef KDRIVERCOMMANDRULE_H
#define KDRIVERCOMMANDRULE_H

#include <cstdint>

// How a command leaves the driver proxy for the measuring driver: whether the proxy first
// reacts to everything already waiting on the command connection, how long it then waits for
// the driver's reply (0: not at all), and the code the command adds above the entries of the
// step that failed.
struct KDriverCommandRule {
    bool reactToPendingFirst;
    int32_t replyWaitMilliseconds;
    int failureCode;
};

// The driver answers most commands within 10 s; stopping a measurement or a stream may take
// it up to 50 s.
constexpr int32_t kDriverReplyWaitMilliseconds = 10000;
constexpr int32_t kDriverLongReplyWaitMilliseconds = 50000;

#endif
