#ifndef KSONDRIXSIGNALS_H
#define KSONDRIXSIGNALS_H

// The probe process's signal handling. SIGINT, SIGTERM and SIGHUP only raise a flag: the dump
// they ask for is written by the main loop, outside the signal context, where writing a file is
// safe. SIGTERM is what kill, supervisors and container runtimes send to stop a process, and
// SIGHUP what a closed terminal or a dropped ssh session sends to what runs in it, so both end
// Sondrix as SIGINT does, its event log kept. The fault signals (SIGBUS, SIGILL, SIGSEGV, SIGSYS, SIGTRAP, and
// SIGABRT and SIGFPE) end the process at once with 128 + the signal number and one line that
// names the signal, and never return into the code that faulted. An exception that nobody
// catches ends it as SIGABRT does, the line naming the exception.
class KSondrixSignals {
public:
    // Installs OnSignal for SIGINT, SIGBUS, SIGILL, SIGSEGV, SIGSYS, SIGTRAP, SIGTERM, SIGHUP,
    // SIGABRT and SIGFPE, in that order, with an empty mask and no flags: interrupted calls are not
    // restarted and the handler stays installed. std::terminate's handler from then on writes
    // the end line of an exception not caught.
    static void Install();

    // The handler.
    static void OnSignal(int signal);

    // Whether a SIGINT, a SIGTERM or a SIGHUP has arrived since the start or the last Clear.
    static bool InterruptRequested();
    static void ClearInterrupt();
    // The name of the first of them that arrived ("SIGINT", "SIGTERM" or "SIGHUP"); "SIGINT"
    // before any.
    static const char* InterruptName();

    // The exit status after a fault signal.
    static int FaultExitStatus(int signal) { return 128 + signal; }
};

#endif
