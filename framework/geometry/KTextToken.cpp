/*
 * Keeps a private, terminated copy of a literal beside its case flag, so the caller's text may go
 * away after construction.
 */
#include "geometry/KTextToken.h"

#include <cstring>
#include <ostream>

namespace {

std::unique_ptr<char[]> CopyText(const char* text)
{
    // A null pointer becomes the empty text, so GetText and Write have a string to work on.
    const std::size_t n = text ? std::strlen(text) : 0;
    std::unique_ptr<char[]> copy(new char[n + 1]);
    if (n > 0)
        std::memcpy(copy.get(), text, n);
    copy[n] = '\0';
    return copy;
}

}

KTextToken::KTextToken(const char* text, int exact)
    : text_(CopyText(text))
    , exact_(exact)
{
}

KTextToken::KTextToken(char c)
    : text_(new char[2] {c, '\0'})
    , exact_(1)
{
}

// The unique_ptr cannot be shared, so each copy owns its own characters.
KTextToken::KTextToken(const KTextToken& other)
    : text_(CopyText(other.text_.get()))
    , exact_(other.exact_)
{
}

int KTextToken::SetExact(int exact)
{
    const int previous = exact_;
    exact_ = exact;
    return previous;
}

std::ostream& KTextToken::Write(std::ostream& out) const
{
    return out << text_.get();
}

std::ostream& operator<<(std::ostream& out, const KTextToken& token)
{
    return token.Write(out);
}
