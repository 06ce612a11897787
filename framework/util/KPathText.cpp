/*
 * Finds NUL bytes in a text meant as a name, and spells them out for messages.
 */
#include "util/KPathText.h"

bool KPathText::IsWhole(const std::string& text, std::string& reason)
{
    if (text.find('\0') == std::string::npos)
        return true;
    reason = "the name holds a NUL byte, where the system would end it";
    return false;
}

std::string KPathText::Printable(const std::string& text)
{
    std::string printable;
    printable.reserve(text.size());
    for (const char c : text) {
        // A raw NUL would cut the message short wherever it is read as a C string.
        if (c == '\0')
            printable += "\\0";
        else
            printable += c;
    }
    return printable;
}
