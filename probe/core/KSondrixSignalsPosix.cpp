#include "probe/core/KSondrixSignals.h"

#include "probe/core/KSondrixBuild.h"
#include "util/KSignalLine.h"

#include <csignal>
#include <exception>
#include <unistd.h>

namespace {

// The only state the handler touches, of the type a handler may write: the signal that asked
// for the end, 0 while none has.
volatile std::sig_atomic_t endSignal = 0;

bool IsFault(int signal)
{
    return signal == SIGBUS || signal == SIGILL || signal == SIGSEGV || signal == SIGSYS || signal == SIGTRAP
           || signal == SIGABRT || signal == SIGFPE;
}

// Appends the text at the end of the buffer, as far as it goes; the end after it.
char* Append(char* end, const char* bufferEnd, const char* text)
{
    while (*text != '\0' && end < bufferEnd)
        *end++ = *text++;
    return end;
}

// std::terminate's handler. The default one writes lines of its own and then aborts; this one
// writes the end line with the exception that was not caught and ends as SIGABRT would.
[[noreturn]] void OnTerminate()
{
    char cause[384] = "std::terminate was called";
    char* const causeEnd = cause + sizeof cause - 1;
    char* end = cause;
    if (const std::exception_ptr escaped = std::current_exception()) {
        end = Append(cause, causeEnd, "an exception was not caught");
        try {
            std::rethrow_exception(escaped);
        } catch (const std::exception& e) {
            end = Append(end, causeEnd, " (\"");
            end = Append(end, causeEnd, e.what());
            end = Append(end, causeEnd, "\")");
        } catch (...) {
        }
        *end = '\0';
    }
    KSignalLine::Write(KSondrixBuild::kApplicationName, KSondrixSignals::FaultExitStatus(SIGABRT), SIGABRT, cause);
    _exit(KSondrixSignals::FaultExitStatus(SIGABRT));
}

}

void KSondrixSignals::Install()
{
    struct sigaction action {};
    action.sa_handler = &KSondrixSignals::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : KSignalLine::EndingSignals())
        sigaction(signal, &action, nullptr);
    // Ignored from the start, as the socket layer ignores it once the first socket is made: a
    // write to a connection its peer dropped fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::set_terminate(&OnTerminate);
}

void KSondrixSignals::OnSignal(int signal)
{
    if (!IsFault(signal)) {
        // The first one names the end: a second, of any kind, finds the dump under way.
        if (endSignal == 0)
            endSignal = signal;
        return;
    }
    // Returning would run the faulting instruction again; only async-signal-safe calls here.
    KSignalLine::Write(KSondrixBuild::kApplicationName, FaultExitStatus(signal), signal);
    _exit(FaultExitStatus(signal));
}

bool KSondrixSignals::EndRequested()
{
    return endSignal != 0;
}

int KSondrixSignals::EndSignal()
{
    return endSignal;
}

void KSondrixSignals::ClearEndRequest()
{
    endSignal = 0;
}

int KSondrixSignals::EndStatus(int signal, bool dumped)
{
    if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT)
        return dumped ? 0 : 1;
    return KSignalLine::Status(signal);
}

int KSondrixSignals::FaultExitStatus(int signal)
{
    return KSignalLine::Status(signal);
}
