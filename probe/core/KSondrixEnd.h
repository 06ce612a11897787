#ifndef KSONDRIXEND_H
#define KSONDRIXEND_H

#include <string>

// What the probe process writes when it ends with a non-zero status: one line on standard
// error, "Sondrix: ends with STATUS: WHY" (KProcessEnd), so that an operator reading the
// journal learns why without the PC, which hears the codes only while it is connected.
class KSondrixEnd {
public:
    // The line, with the reason given.
    static void Write(int status, const std::string& why);

    // The line with the calling thread's error tree behind the reason, root first.
    static void WriteWithErrors(int status, const std::string& why);

    // The root entry of the calling thread's error tree on one line, its code first.
    static std::string RootErrorText();
};

#endif
