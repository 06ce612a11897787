#ifndef TESTS_LONG_SPANS_H
#define TESTS_LONG_SPANS_H

// Spans of time that a process running for months meets between a stamp it keeps and the moment
// it judges it: a day; either side of 24.86 days (2^31 ms, past which an elapsed time in an int
// overflows) and of 49.71 days (2^32 ms, past which one in 32 bits wraps); and months. Tests
// drive a clock of their own over them.

#include <cstdint>
#include <vector>

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

struct LongSpan {
    const char* name;
    int64_t ms;
};

inline std::vector<LongSpan> LongSpans()
{
    return {
        {"a day", kDayMs},
        {"24.8 days", kDayMs * 248 / 10},
        {"24.9 days", kDayMs * 249 / 10},
        {"25 days", 25 * kDayMs},
        {"30 days", 30 * kDayMs},
        {"49.7 days", kDayMs * 497 / 10},
        {"50 days", 50 * kDayMs},
        {"100 days", 100 * kDayMs},
    };
}

// The spans after the given ones.
inline std::vector<LongSpan> LongSpansAfter(std::vector<LongSpan> first)
{
    for (const LongSpan& span : LongSpans())
        first.push_back(span);
    return first;
}

#endif
