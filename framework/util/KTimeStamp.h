#ifndef KTIMESTAMP_H
#define KTIMESTAMP_H

#include <cstdint>

// A start time and the milliseconds elapsed since, on a monotonic clock.
class KTimeStamp {
public:
    KTimeStamp() = default;

    // Takes the start time; must run before the first GetElapsedMs.
    void Start();

    // Milliseconds since Start, truncated.
    int GetElapsedMs() const;

private:
    int64_t startMicroseconds_ = 0;
};

#endif
