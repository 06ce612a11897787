#ifndef KDEBUGOUTPUT_H
#define KDEBUGOUTPUT_H

// Writes a text, as it stands, to the debugger's output channel of the platform:
// OutputDebugStringA on Windows (KDebugOutputWindows.cpp). Linux has no such channel
// (KDebugOutputPosix.cpp): there the text goes to the descriptor that the environment variable
// K_DEBUG_OUTPUT_FD names, which a test opens for the program it starts, and nowhere without it.
// Never standard output or standard error.
void KDebugOutput(const char* text);

#endif
