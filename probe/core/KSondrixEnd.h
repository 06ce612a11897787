#ifndef KSONDRIXEND_H
#define KSONDRIXEND_H

#include <string>

// What the probe process writes when it ends with a non-zero status: one line on standard
// error, "Sondrix: ends with STATUS: WHY", so that an operator reading the journal learns why
// without the PC, which hears the codes only while it is connected. The status lines on
// standard output stay before it.
class KSondrixEnd {
public:
    // The line, with the reason given.
    static void Write(int status, const std::string& why);

    // The line with the calling thread's error tree behind the reason: ": " and each entry's
    // code and text, root first, separated by "; ".
    static void WriteWithErrors(int status, const std::string& why);

    // The calling thread's error tree on one line, as WriteWithErrors gives it; empty for an
    // empty tree. Each text has its ${name} placeholders filled from the values its entry
    // carries, each value that no placeholder takes shown behind it as "(name: value)", and
    // every run of line breaks, tabs and spaces made one space.
    static std::string ErrorTreeText();
    // The root entry alone, the same way.
    static std::string RootErrorText();
};

#endif
