#ifndef KDEBUGOUTPUT_H
#define KDEBUGOUTPUT_H

// Writes a text to the debugger's output channel of the platform: OutputDebugStringA on
// Windows (KDebugOutputWindows.cpp). Linux has no such channel, and the text goes nowhere
// (KDebugOutputPosix.cpp).
void KDebugOutput(const char* text);

#endif
