/*
 * Converts IPv4 addresses between dotted text and a network-order word, and checks the strict
 * dotted form.
 */
#include "net/KAddressWord.h"

#include "socket/KSocketSystem.h"

#include <cstdio>
#include <cstring>

uint32_t KAddressWordFromText(const std::string& text)
{
    return static_cast<uint32_t>(inet_addr(text.c_str()));
}

std::string KAddressWordToText(uint32_t word)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &word, sizeof bytes);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

bool KIsDottedAddress(const std::string& text)
{
    in_addr address {};
    // inet_pton stops at the first null byte, so the length comparison rejects text that continues
    // after one.
    return inet_pton(AF_INET, text.c_str(), &address) == 1 && text.size() == std::strlen(text.c_str());
}
