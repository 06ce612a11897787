/*
 * Supplies the table of the C runtime's signals and writes to standard error through the Win32
 * file call.
 */
#include "util/KSignalLine.h"

#include <csignal>
#include <windows.h>

const KSignalLine::SignalText* KSignalLine::PlatformSignals(std::size_t& count)
{
    // The C runtime's signals, each of which ends the process unless it is taken.
    static const SignalText kTexts[] = {
        {SIGINT, "SIGINT", "Ctrl-C", true},
        {SIGILL, "SIGILL", "illegal instruction", true},
        {SIGFPE, "SIGFPE", "erroneous arithmetic operation", true},
        {SIGSEGV, "SIGSEGV", "invalid memory reference", true},
        {SIGTERM, "SIGTERM", "termination signal", true},
        {SIGBREAK, "SIGBREAK", "Ctrl-Break", true},
        {SIGABRT, "SIGABRT", "process abort signal", true},
    };
    count = sizeof kTexts / sizeof kTexts[0];
    return kTexts;
}

bool KSignalLine::RealTimeSignals(int&, int&)
{
    // The outputs stay untouched; the callers test the result before they use the range.
    return false;
}

void KSignalLine::WriteStandardError(const char* text, std::size_t size)
{
    // WriteFile requires a place for the count when it gets no OVERLAPPED structure.
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(size), &written, nullptr);
}
