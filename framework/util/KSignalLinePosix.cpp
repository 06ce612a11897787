/*
 * Supplies the signal table, the real-time range and the write to standard error on POSIX systems.
 * Find searches the whole table while EndingSignals takes only the entries marked as taken, so
 * SIGPIPE can be named without being listed. Signals that some systems lack are compiled in only
 * where their macro exists.
 */
#include "util/KSignalLine.h"

#include <csignal>
#include <unistd.h>

// EndingSignals keeps the order of these entries, so a new one belongs where its number falls.
const KSignalLine::SignalText* KSignalLine::PlatformSignals(std::size_t& count)
{
    // The signals whose default action ends the process, SIGKILL apart, which nothing can take,
    // with the meanings POSIX gives them. The programs ignore SIGPIPE.
    static const SignalText kTexts[] = {
        {SIGHUP, "SIGHUP", "hangup", true},
        {SIGINT, "SIGINT", "terminal interrupt signal", true},
        {SIGQUIT, "SIGQUIT", "terminal quit signal", true},
        {SIGILL, "SIGILL", "illegal instruction", true},
        {SIGTRAP, "SIGTRAP", "trace or breakpoint trap", true},
        {SIGABRT, "SIGABRT", "process abort signal", true},
        {SIGBUS, "SIGBUS", "bus error", true},
        {SIGFPE, "SIGFPE", "erroneous arithmetic operation", true},
        {SIGUSR1, "SIGUSR1", "user-defined signal 1", true},
        {SIGSEGV, "SIGSEGV", "invalid memory reference", true},
        {SIGUSR2, "SIGUSR2", "user-defined signal 2", true},
        {SIGPIPE, "SIGPIPE", "write on a pipe with no one to read it", false},
        {SIGALRM, "SIGALRM", "alarm clock", true},
        {SIGTERM, "SIGTERM", "termination signal", true},
#ifdef SIGSTKFLT
        {SIGSTKFLT, "SIGSTKFLT", "stack fault on coprocessor", true},
#endif
        {SIGXCPU, "SIGXCPU", "CPU time limit exceeded", true},
        {SIGXFSZ, "SIGXFSZ", "file size limit exceeded", true},
        {SIGVTALRM, "SIGVTALRM", "virtual timer expired", true},
        {SIGPROF, "SIGPROF", "profiling timer expired", true},
#ifdef SIGIO
        {SIGIO, "SIGIO", "I/O now possible", true},
#endif
#ifdef SIGPWR
        {SIGPWR, "SIGPWR", "power failure", true},
#endif
        {SIGSYS, "SIGSYS", "bad system call", true},
    };
    count = sizeof kTexts / sizeof kTexts[0];
    return kTexts;
}

bool KSignalLine::RealTimeSignals(int& first, int& last)
{
#ifdef SIGRTMIN
    // Asked for at each call and kept out of the static table, because SIGRTMIN and SIGRTMAX need
    // not be compile-time constants.
    first = SIGRTMIN;
    last = SIGRTMAX;
    return true;
#else
    (void)first;
    (void)last;
    return false;
#endif
}

void KSignalLine::WriteStandardError(const char* text, std::size_t size)
{
    // write may be called in a signal handler, which the C library's streams may not. The result
    // is dropped, as a failure here has nowhere to be reported.
    const ssize_t written = write(STDERR_FILENO, text, size);
    (void)written;
}
