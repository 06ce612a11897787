#ifndef KFERNLIFTSIGNALS_H
#define KFERNLIFTSIGNALS_H

// How the launcher ends on a signal: at once, with 128 + the signal's number and one line on
// standard error that names the signal and the search it was in,
//
//     Fernlift: ends with 143: signal 15, SIGTERM (termination signal): in its search for a Corvel server on this computer
//
// It has no file to write and nothing to tidy that the end of the process does not, and most of
// its time is spent in waits of the client API's library, so nothing is put off to a later point.
// On Linux every signal that would end it by default is taken (KSignalLine::EndingSignals), and
// SIGPIPE ignored; on Windows the console's Ctrl-C (as SIGINT), Ctrl-Break (as SIGBREAK) and its
// close, a log-off or a shutdown (as SIGTERM), and the C runtime's SIGSEGV, SIGILL, SIGFPE and
// SIGABRT. The platform's file installs the handlers; this one holds the search.
class KFernliftSignals {
public:
    // What the launcher is doing, as the line names it.
    enum Search {
        kStarting,
        kCorvelServer,
        kCorvelKnownState,
        kCorvelDescription,
        kCorvelRemoteUpdate,
        kClientLibrary,
        kMeasuringDriver,
        kDriverLaunch,
        kEnding,
    };

    // Installs the handlers (main; never a test program that runs the launcher's classes).
    static void Install();

    // Sets what the launcher does from now on.
    static void SetSearch(Search search);
    // Its text, for the line: "in its search for a Corvel server on this computer". Safe in a
    // signal handler.
    static const char* SearchText();

    // Writes the line and ends the process with 128 + the signal's number; the reason, where
    // one is given, stands before the search. Safe in a signal handler.
    [[noreturn]] static void End(int signal, const char* reason = nullptr);

private:
    // Ends the process at once with the status, running nothing more of it (the platform's).
    [[noreturn]] static void EndProcess(int status);
};

#endif
