#ifndef KPROCESS_H
#define KPROCESS_H

#include <string>
#include <vector>

// Process routines of the probe process. Rebooting and running a command line are Linux's
// only (KProcessPosix.cpp); the Windows programs have neither.

// Flushes every open C stream and reboots the machine.
void KReboot();

// Splits a command line at blanks into at most 14 words: the program path and its arguments.
std::vector<std::string> KSplitCommandLine(const std::string& commandLine);

// Replaces the process image by the program the command line names, with its arguments.
// Returns only when that fails.
void KExecuteCommandLine(const std::string& commandLine);

#endif
