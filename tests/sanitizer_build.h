#ifndef TESTS_SANITIZER_BUILD_H
#define TESTS_SANITIZER_BUILD_H

// Whether this build runs under AddressSanitizer (scripts/test.sh --sanitize). There every step of
// a simulated clock costs about three times its processor time, and a test that drives an hour of
// it would alone take a CPU-bound slot for minutes of CI's time: such a test drives a shorter span
// there, and the optimised build, which CI runs as well, holds the whole of it.
#if defined(__SANITIZE_ADDRESS__)
#define TESTS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTS_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef TESTS_ADDRESS_SANITIZER
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

#endif
