#ifndef KTEXTTOKEN_H
#define KTEXTTOKEN_H

#include <cstdint>
#include <iosfwd>
#include <memory>

// A literal that a reader of the bracket notation expects or tests for at the current
// position (MatrixTextExpectToken, MatrixTextIsNextToken). A blank in the text matches any
// run of blanks and comments, also none. Unless exact, letters match in either case.
class KTextToken {
public:
    KTextToken(const char* text, int exact);
    // A one-character token; always exact.
    explicit KTextToken(char c);
    KTextToken(const KTextToken& other);
    KTextToken& operator=(const KTextToken&) = delete;
    ~KTextToken() = default;

    const char* GetText() const { return text_.get(); }
    int IsExact() const { return exact_; }
    // Returns the previous flag.
    int SetExact(int exact);

    std::ostream& Write(std::ostream& out) const;

private:
    std::unique_ptr<char[]> text_;
    int32_t exact_;
};

std::ostream& operator<<(std::ostream& out, const KTextToken& token);

#endif
