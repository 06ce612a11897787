#ifndef KPATHTEXT_H
#define KPATHTEXT_H

#include <string>

// A text that is to name a file, a directory or a command word to the operating system. The
// system takes every name as a C string, which ends at the first NUL byte, so a text that holds
// one names something else than it says: "logs/passwd\0" + "Sondrix.log" is the file
// logs/passwd. Every operation that hands a text to a file call checks it here first, and a
// text that came from a peer is refused with the reason before anything is looked up.
class KPathText {
public:
    // True when a system call would see the whole text; otherwise false with the reason.
    static bool IsWhole(const std::string& text, std::string& reason);

    // The text for an error text: each NUL byte written as the two characters \0.
    static std::string Printable(const std::string& text);
};

#endif
