#ifndef KSONDRIXSIGNALS_H
#define KSONDRIXSIGNALS_H

// The probe process's signal handling: no signal that would end it by default ends it without
// saying so. A fault signal (SIGBUS, SIGILL, SIGSEGV, SIGSYS, SIGTRAP, SIGABRT and SIGFPE) ends
// it at once with 128 + the signal number and one line that names the signal, and never returns
// into the code that faulted. An exception that nobody catches ends it as SIGABRT does, the line
// naming the exception.
//
// Every other signal that would end it (KSignalLine::EndingSignals) only raises a flag: the
// dump of the event log is written by the main loop, outside the signal context, where writing
// a file is safe. SIGINT, SIGTERM, SIGHUP and SIGQUIT are the ways to stop it (Ctrl-C; kill,
// supervisors and container runtimes; a closed terminal or a dropped ssh session; Ctrl-\), and
// end it with 0 once the event log is dumped, or with 1 and a line that says so where it cannot
// be (a full file system, a directory at the dump's name): a stop that lost its log is no clean
// stop. The others (SIGUSR1, SIGALRM, SIGXCPU, ...) end it with 128 + the signal number and the
// line that names the signal and where its event log was dumped, or why it was not.
class KSondrixSignals {
public:
    // Installs OnSignal for every signal that would end the process, with an empty mask and no
    // flags: interrupted calls are not restarted and the handler stays installed. SIGPIPE is
    // ignored. std::terminate's handler from then on writes the end line of an exception not
    // caught.
    static void Install();

    // The handler.
    static void OnSignal(int signal);

    // Whether a signal that asks for the end has arrived since the start or the last Clear, and
    // the first of them (0 before any).
    static bool EndRequested();
    static int EndSignal();
    static void ClearEndRequest();

    // The exit status after the signal that asked for the end and the dump of the event log:
    // for SIGINT, SIGTERM, SIGHUP and SIGQUIT 0 when the log was dumped, 1 when it was not; 128 +
    // the signal number for the others.
    static int EndStatus(int signal, bool dumped);

    // The exit status after a fault signal.
    static int FaultExitStatus(int signal);
};

#endif
