#ifndef KTEXTSEARCHTOKEN_H
#define KTEXTSEARCHTOKEN_H

#include "geometry/KTextToken.h"

#include <iosfwd>

// A literal that a reader searches for ahead in a stream (MatrixTextSkipToToken). It is a
// type of its own so that extracting it searches where extracting a KTextToken expects;
// it always matches exactly.
class KTextSearchToken {
public:
    explicit KTextSearchToken(const char* text);
    explicit KTextSearchToken(char c);
    KTextSearchToken(const KTextSearchToken& other) = default;
    KTextSearchToken& operator=(const KTextSearchToken&) = delete;
    ~KTextSearchToken() = default;

    const char* GetText() const { return token_.GetText(); }
    // The same literal, as the matcher takes it.
    const KTextToken& GetToken() const { return token_; }

    std::ostream& Write(std::ostream& out) const { return token_.Write(out); }

private:
    KTextToken token_;
};

std::ostream& operator<<(std::ostream& out, const KTextSearchToken& token);

#endif
