#ifndef KARCHIVEMTOKENS_H
#define KARCHIVEMTOKENS_H

#include <string>

// The values of a bracketed value text: the tokens between delimiters that are not blank
// (KArchiveM::IsBlank). Split at the element delimiters they are the single values; split at
// the row delimiters, the rows.
class KArchiveMTokens {
public:
    static const char kElementDelimiters[];
    static const char kRowDelimiters[];

    // The text must outlive the object.
    KArchiveMTokens(const std::string& text, const char* delimiters);
    KArchiveMTokens(const KArchiveMTokens&) = delete;
    KArchiveMTokens& operator=(const KArchiveMTokens&) = delete;

    int Count() const;

    // Calls visit(token) with each token in text order, as a text of its own so that a
    // conversion cannot run on into the next token; stops at the first visit that returns
    // false.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        std::string token;
        std::size_t at = 0;
        std::size_t begin = 0;
        std::size_t length = 0;
        while (Next(at, begin, length)) {
            token.assign(text_, begin, length);
            if (!visit(static_cast<const std::string&>(token)))
                return;
        }
    }

    // Whether a value text stands for the transpose of what it shows: it ends in a quote.
    static bool IsTransposed(const std::string& text);

private:
    // The next token that is not blank from at on; at moves past it.
    bool Next(std::size_t& at, std::size_t& begin, std::size_t& length) const;

    const std::string& text_;
    bool isDelimiter_[256] = {};
};

#endif
