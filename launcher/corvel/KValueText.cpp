/*
 * Puts the line breaks into the caller's string before the stream copies it, so the archive reads
 * the altered text.
 */
#include "launcher/corvel/KValueText.h"

namespace {

std::string& BreakLines(std::string& text, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const std::size_t at = text.find(key);
        if (at != std::string::npos)
            text.insert(at, 1, '\n');
    }
    return text;
}

}

KValueText::KValueText(std::string& text, std::initializer_list<const char*> keys)
    : input_(BreakLines(text, keys))
{
    // The archive is given the address of input_, which is declared first and therefore outlives
    // it.
    archive_.SelectInputStream(&input_);
}
