/*
 * Reads the bracket notation by peeking, matching and backing up on a seekable stream. The token
 * routines run MatrixTextSkipper, then let MatchToken take characters; on failure Restore resets
 * both the buffer position and the state flags. The yes/no tests run the real reading routine
 * inside Succeeds and undo it, so they agree with a read that follows. MatrixTextSkipper is shared
 * by all streams, and replacing it also changes what a blank inside a token matches.
 */
#include "geometry/MatrixText.h"

#include <cctype>
#include <istream>

MatrixTextSkipRoutine MatrixTextSkipper = MatrixTextSkipBlanksAndComments;

namespace {

constexpr int kCtrlZ = 26;

bool IsBlank(int c)
{
    // The end-of-file value is tested before the cast, which would turn it into an ordinary
    // character. The cast keeps bytes above 127 in the range isspace accepts.
    return c == kCtrlZ || (c != std::char_traits<char>::eof() && std::isspace(static_cast<unsigned char>(c)));
}

// Positions go through the buffer: the stream's own tellg and seekg refuse to work, or
// change the state, once the end of the input has been seen.
std::streampos Tell(std::istream& in)
{
    return in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
}

void Restore(std::istream& in, std::streampos position, std::ios::iostate state)
{
    // A position of -1 means Tell failed; then only the flags are set. clear replaces the flags,
    // so an end-of-file bit absent from state is dropped.
    if (position != std::streampos(-1))
        in.rdbuf()->pubseekpos(position, std::ios::in);
    in.clear(state);
}

enum Comments { kLine = 1, kBlock = 2, kPercent = 4 };

std::istream& Skip(std::istream& in, int comments)
{
    while (in.good()) {
        const int c = in.peek();
        if (c == '/' && (comments & (kLine | kBlock))) {
            // Only one character can be peeked at, so the slash has to be taken before the next
            // one shows whether a comment starts.
            in.get();
            const int next = in.peek();
            if (next == '/' && (comments & kLine)) {
                MatrixTextSkipLine(in);
            } else if (next == '*' && (comments & kBlock)) {
                in.get();
                MatrixTextSkipBlockComment(in);
            } else {
                return in;
            }
        } else if (c == '%' && (comments & kPercent)) {
            MatrixTextSkipLine(in);
        } else if (IsBlank(c)) {
            in.get();
        } else {
            return in;
        }
    }
    return in;
}

// 1 when attempt(in) leaves a good stream not failed; the stream is put back, good, where it was.
template <class Attempt>
int Succeeds(std::istream& in, Attempt attempt)
{
    if (!in.good())
        return 0;
    const std::streampos start = Tell(in);
    attempt(in);
    const bool succeeded = !in.fail();
    // An attempt that touched the end of the input may have set the end-of-file bit even on
    // success; goodbit removes it, so the caller can read on.
    Restore(in, start, std::ios::goodbit);
    return succeeded ? 1 : 0;
}

enum class Match { kFull, kMismatch, kEndOfInput };

// Takes the token's characters from the stream, as far as they match.
Match MatchToken(std::istream& in, const KTextToken& token)
{
    const bool exact = token.IsExact() != 0;
    const char* t = token.GetText();
    while (*t != '\0') {
        if (IsBlank(static_cast<unsigned char>(*t))) {
            // A run of blanks in the token counts as one, since a single skip takes all blanks in
            // the input. The token "a b" therefore matches "ab" and "a   b" alike.
            while (*t != '\0' && IsBlank(static_cast<unsigned char>(*t)))
                ++t;
            MatrixTextSkipper(in);
            if (in.fail())
                return Match::kEndOfInput;  // an unterminated comment runs to the end
            continue;
        }
        const int c = in.get();
        if (c == std::char_traits<char>::eof())
            return Match::kEndOfInput;
        const int want = static_cast<unsigned char>(*t);
        if (c != want && (exact || std::toupper(c) != std::toupper(want)))
            return Match::kMismatch;
        ++t;
    }
    return Match::kFull;
}

}

std::istream& MatrixTextSkipBlanksAndComments(std::istream& in)
{
    return Skip(in, kLine | kBlock);
}

std::istream& MatrixTextSkipBlanksAndBlockComments(std::istream& in)
{
    return Skip(in, kBlock);
}

std::istream& MatrixTextSkipBlanksAndPercentComments(std::istream& in)
{
    return Skip(in, kPercent);
}

std::istream& MatrixTextSkipBlanks(std::istream& in)
{
    return Skip(in, 0);
}

std::istream& MatrixTextSkipLine(std::istream& in)
{
    while (in.good()) {
        const int c = in.peek();
        if (c == std::char_traits<char>::eof())
            break;
        in.get();
        if (c == '\n')
            break;
    }
    return in;
}

std::istream& MatrixTextSkipBlockComment(std::istream& in)
{
    if (!in.good())
        return in;
    const std::streampos start = Tell(in);
    int previous = 0;
    for (;;) {
        const int c = in.peek();
        if (c == std::char_traits<char>::eof()) {
            // The opening two characters were taken before start was noted, hence the step back by
            // 2. An unknown position is passed on as -1, which Restore leaves alone.
            Restore(in, start == std::streampos(-1) ? start : start - std::streamoff(2), std::ios::failbit);
            return in;
        }
        in.get();
        if (previous == '*' && c == '/')
            return in;
        previous = c;
    }
}

std::istream& MatrixTextExpectToken(std::istream& in, const KTextToken& token)
{
    // A stream that has already seen its end cannot hold the token either.
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return in;
    }
    MatrixTextSkipper(in);
    // Noted after skipping: a mismatch returns to the token's first character, not to the blanks
    // before it. An end-of-file or fail bit set by the skipping is kept.
    const std::ios::iostate state = in.rdstate();
    const std::streampos start = Tell(in);
    if (MatchToken(in, token) != Match::kFull)
        Restore(in, start, state | std::ios::failbit);
    return in;
}

std::istream& operator>>(std::istream& in, const KTextToken& token)
{
    return MatrixTextExpectToken(in, token);
}

int MatrixTextIsNextToken(std::istream& in, const KTextToken& token)
{
    return Succeeds(in, [&token](std::istream& s) { MatrixTextExpectToken(s, token); });
}

int MatrixTextIsNotNextToken(std::istream& in, const KTextToken& token)
{
    return MatrixTextIsNextToken(in, token) ? 0 : 1;
}

std::istream& MatrixTextSkipToToken(std::istream& in, const KTextSearchToken& token)
{
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return in;
    }
    const std::streampos start = Tell(in);
    for (;;) {
        MatrixTextSkipper(in);
        const std::streampos attempt = Tell(in);
        const Match match = in.fail() ? Match::kEndOfInput : MatchToken(in, token.GetToken());
        if (match == Match::kFull)
            return in;
        // Without a known position the search cannot step back for another try, so it ends at the
        // first mismatch.
        if (match == Match::kEndOfInput || attempt == std::streampos(-1)) {
            Restore(in, start, std::ios::failbit);
            return in;
        }
        // The next try starts one character after this one began, not where it mismatched. Looking
        // for "aab" in "aaab", the first try fails at the third a and the second, from index 1,
        // succeeds.
        Restore(in, attempt + std::streamoff(1), std::ios::goodbit);
    }
}

std::istream& operator>>(std::istream& in, const KTextSearchToken& token)
{
    return MatrixTextSkipToToken(in, token);
}

int MatrixTextContainsToken(std::istream& in, const KTextSearchToken& token)
{
    return Succeeds(in, [&token](std::istream& s) { MatrixTextSkipToToken(s, token); });
}

int MatrixTextDoesNotContainToken(std::istream& in, const KTextSearchToken& token)
{
    return MatrixTextContainsToken(in, token) ? 0 : 1;
}

int MatrixTextTakeSemicolonBeforeBracket(std::istream& in)
{
    if (MatrixTextIsNextToken(in, KTextToken(';'))) {
        MatrixTextExpectToken(in, KTextToken(';'));
        return 1;
    }
    if (MatrixTextIsNextToken(in, KTextToken(']')))
        return 0;
    // Both tests leave a good stream good, so the failure has to be set here. A stream that was
    // already bad answers 0 to both and also ends here.
    in.setstate(std::ios::failbit);
    return -1;
}
