#ifndef MATRIXTEXT_H
#define MATRIXTEXT_H

#include "geometry/KTextSearchToken.h"
#include "geometry/KTextToken.h"

#include <iosfwd>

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

#endif
