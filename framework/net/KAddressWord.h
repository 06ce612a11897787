#ifndef KADDRESSWORD_H
#define KADDRESSWORD_H

#include <cstdint>
#include <string>

// An address word holds in its four bytes, in memory order, the four numbers of a dotted IPv4
// address: network byte order, as the kernel's tables and the C library's conversion have it.

// The C library's conversion: a text that is not an address gives the all-ones word.
uint32_t KAddressWordFromText(const std::string& text);

// The four bytes in memory order, in decimal, joined by dots.
std::string KAddressWordToText(uint32_t word);

// Whether the text is exactly four decimal numbers 0 to 255 joined by dots, as an address that
// may stand on a command line must be.
bool KIsDottedAddress(const std::string& text);

#endif
