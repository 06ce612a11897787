#ifndef MATRIXTEXT_H
#define MATRIXTEXT_H

#include "geometry/KTextSearchToken.h"
#include "geometry/KTextToken.h"

#include <ostream>

// The stream toolkit under the readers of the bracket notation. Blanks are the characters
// for which isspace holds, and Ctrl-Z (26). Every routine does nothing on a stream that is
// not good (the token routines then make sure it reports failure), and reports a mismatch
// only through the stream's fail state. Positions are restored through the stream buffer,
// so the stream must be seekable (string and file streams are).

// Skipping routines: each stops at the first character it does not skip, leaving it unread.
// Blanks, line comments (// to the line feed) and block comments (/* to */); a slash not
// followed by / or * is taken and ends the skipping. An unterminated block comment fails
// the stream and leaves it at the comment's start.
std::istream& MatrixTextSkipBlanksAndComments(std::istream& in);
// Blanks and block comments.
std::istream& MatrixTextSkipBlanksAndBlockComments(std::istream& in);
// Blanks and comments from a percent sign to the line feed.
std::istream& MatrixTextSkipBlanksAndPercentComments(std::istream& in);
std::istream& MatrixTextSkipBlanks(std::istream& in);
// Everything up to and including the next line feed, or to the end of the input.
std::istream& MatrixTextSkipLine(std::istream& in);
// The rest of a block comment whose /* has been taken.
std::istream& MatrixTextSkipBlockComment(std::istream& in);

// The routine run before every token and number. It starts as, and stays,
// MatrixTextSkipBlanksAndComments unless an application installs another; process-wide.
using MatrixTextSkipRoutine = std::istream& (*)(std::istream&);
extern MatrixTextSkipRoutine MatrixTextSkipper;

// Skips, then matches the token at the current position. A mismatch, or input that ends
// before the whole token matched, fails the stream and puts it back where the match began.
std::istream& MatrixTextExpectToken(std::istream& in, const KTextToken& token);
std::istream& operator>>(std::istream& in, const KTextToken& token);

// Whether the token matches at the current position; a good stream stays good, where it was.
int MatrixTextIsNextToken(std::istream& in, const KTextToken& token);
int MatrixTextIsNotNextToken(std::istream& in, const KTextToken& token);

// Advances to just past the next occurrence of the token outside comments. When the input
// ends first, the stream fails and goes back to where the search began.
std::istream& MatrixTextSkipToToken(std::istream& in, const KTextSearchToken& token);
std::istream& operator>>(std::istream& in, const KTextSearchToken& token);

// Whether MatrixTextSkipToToken would find the token; a good stream stays good, where it was.
int MatrixTextContainsToken(std::istream& in, const KTextSearchToken& token);
int MatrixTextDoesNotContainToken(std::istream& in, const KTextSearchToken& token);

// After an element of a bracketed list: takes a ";" and returns 1, leaves a "]" where it is
// and returns 0; anything else fails the stream and returns -1.
int MatrixTextTakeSemicolonBeforeBracket(std::istream& in);

// A rows x cols matrix in the bracket notation, element(r, c) writing element (r, c) to the
// stream: a line per row, the elements apart by separator. A row that would not fit in 77
// characters at the stream's field width is avoided by writing the transpose, followed by an
// apostrophe, when a column fits. Every element is written at that width.
template <class Element>
std::ostream& MatrixTextWriteMatrix(std::ostream& out, int rows, int cols, const char* separator, Element element)
{
    const std::streamsize w = out.width();
    out.width(0);
    const bool transposed = (w + 1) * cols > 77 && (w + 1) * rows <= 77;
    const int lines = transposed ? cols : rows;
    const int perLine = transposed ? rows : cols;
    out << '[';
    if (rows > 0 && cols > 0) {
        for (int line = 0; line < lines; ++line) {
            if (line > 0)
                out << ' ';
            for (int k = 0; k < perLine; ++k) {
                if (k > 0)
                    out << separator;
                out.width(w);
                if (transposed)
                    element(k, line);
                else
                    element(line, k);
            }
            if (line < lines - 1)
                out << ";\n";
        }
    }
    out << (transposed ? "]'" : "]");
    return out;
}

// A set of count matrices: [A; (line end) B], write(i) writing element i, each at the
// stream's field width.
template <class Write>
std::ostream& MatrixTextWriteSet(std::ostream& out, int count, Write write)
{
    const std::streamsize w = out.width();
    out.width(0);
    out << '[';
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out << ' ';
        out.width(w);
        write(i);
        if (i < count - 1)
            out << ';' << std::endl;
    }
    out << ']';
    return out;
}

#endif
