/*
 * Builds literals whose letter case counts, by wrapping a KTextToken with its exact flag set.
 */
#include "geometry/KTextSearchToken.h"

KTextSearchToken::KTextSearchToken(const char* text)
    : token_(text, 1)
{
}

KTextSearchToken::KTextSearchToken(char c)
    : token_(c)
{
}

std::ostream& operator<<(std::ostream& out, const KTextSearchToken& token)
{
    return token.Write(out);
}
