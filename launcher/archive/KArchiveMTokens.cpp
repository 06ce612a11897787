/*
 * Cuts a text into tokens with a 256-entry delimiter table that the constructor fills. Next does
 * the scanning, and Count and ForEach each drive it with a position of their own starting at 0, so
 * the object holds no cursor and repeated walks give the same tokens.
 */
#include "launcher/archive/KArchiveMTokens.h"

#include <cctype>

const char KArchiveMTokens::kElementDelimiters[] = "[],;' \t";
// Without comma and blank, "[1 2;3 4]'" splits into the rows "1 2" and "3 4".
const char KArchiveMTokens::kRowDelimiters[] = "[];'";

namespace {

const int kCtrlZ = 26;

bool IsBlankRange(const char* begin, const char* end)
{
    for (; begin != end; ++begin) {
        const unsigned char c = static_cast<unsigned char>(*begin);
        if (c != kCtrlZ && !std::isspace(c))
            return false;
    }
    return true;
}

}

KArchiveMTokens::KArchiveMTokens(const std::string& text, const char* delimiters)
    : text_(text)
{
    for (; *delimiters != '\0'; ++delimiters)
        isDelimiter_[static_cast<unsigned char>(*delimiters)] = true;
}

bool KArchiveMTokens::Next(std::size_t& at, std::size_t& begin, std::size_t& length) const
{
    const std::size_t size = text_.size();
    const char* data = text_.data();
    while (at < size) {
        while (at < size && isDelimiter_[static_cast<unsigned char>(data[at])])
            ++at;
        const std::size_t start = at;
        while (at < size && !isDelimiter_[static_cast<unsigned char>(data[at])])
            ++at;
        // A blank token, like the middle one of "[1; ;2]", is passed over and the scan goes on.
        if (at > start && !IsBlankRange(data + start, data + at)) {
            begin = start;
            length = at - start;
            return true;
        }
    }
    return false;
}

int KArchiveMTokens::Count() const
{
    int count = 0;
    std::size_t at = 0;
    std::size_t begin = 0;
    std::size_t length = 0;
    while (Next(at, begin, length))
        ++count;
    return count;
}

bool KArchiveMTokens::IsTransposed(const std::string& text)
{
    return !text.empty() && text.back() == '\'';
}
