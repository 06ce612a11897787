#ifndef KFERNLIFTOUTPUT_H
#define KFERNLIFTOUTPUT_H

#include <string>

// The launcher's channels: a line on standard output, flushed at once; a text on the
// debugger's channel as it stands (the texts there carry their own line feeds); and the calling
// thread's user message for its error tree.
void KFernliftWriteLine(const std::string& text);
void KFernliftWriteDebug(const std::string& text);
std::string KFernliftErrorMessage();

#endif
