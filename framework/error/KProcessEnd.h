#ifndef KPROCESSEND_H
#define KPROCESSEND_H

#include <string>

// How a program says why it ends with a non-zero status: one line on standard error,
// "PROGRAM: ends with STATUS: WHY", so that an operator reading the terminal or the journal
// learns why without the code. What the program wrote on standard output stays before it.
class KProcessEnd {
public:
    // The line, with the reason given (a text of one line).
    static void Write(const std::string& program, int status, const std::string& why);

    // The line with the calling thread's error tree behind the reason: ": " and each entry's
    // code and text, root first, separated by "; ".
    static void WriteWithErrors(const std::string& program, int status, const std::string& why);

    // The calling thread's error tree on one line, as WriteWithErrors gives it; empty for an
    // empty tree. Each text has its ${name} placeholders filled from the values its entry
    // carries, each value that no placeholder takes shown behind it as "(name: value)".
    static std::string ErrorTreeText();
    // The root entry alone, the same way.
    static std::string RootErrorText();

    // The text with every run of line breaks, tabs and spaces made one space, and none at
    // either end.
    static std::string OneLine(const std::string& text);

    // The text in double quotes as a reader of one line is to see it, whatever bytes it holds:
    // each byte outside printable ASCII, and the backslash, written as \xNN.
    static std::string Quoted(const std::string& text);
};

#endif
