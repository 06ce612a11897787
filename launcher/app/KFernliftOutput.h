#ifndef KFERNLIFTOUTPUT_H
#define KFERNLIFTOUTPUT_H

#include <string>

// The launcher's channels: a line on standard output, flushed at once; a text on the
// debugger's channel as it stands (the texts there carry their own line feeds); the calling
// thread's user message for its error tree; and the one line on standard error with which every
// end but a wrong command line's says why.
void KFernliftWriteLine(const std::string& text);
void KFernliftWriteDebug(const std::string& text);
std::string KFernliftErrorMessage();

// "Fernlift: ends with STATUS: WHY" on standard error (KProcessEnd), WHY made one line; the
// status.
int KFernliftEnd(int status, const std::string& why);
// The same with the calling thread's error tree behind the reason, each entry's code and text,
// root first.
int KFernliftEndWithErrors(int status, const std::string& why);

#endif
