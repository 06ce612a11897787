#ifndef KBASE64_H
#define KBASE64_H

#include <cstddef>
#include <string>

// Base64 with the standard alphabet and "=" as pad character, laid out in lines: a CR LF
// before the first character, after every 64 characters and after a last group that ends in
// pad characters (once, where that group also ends a line). Empty data gives an empty text.
//
// This is the layout readers of the event-log dump expect; a decoder that skips whitespace
// reads it as plain Base64.
class KBase64 {
public:
    static std::string Encode(const void* data, std::size_t length);
};

#endif
