#include "probe/core/KSondrixSignals.h"

#include <csignal>
#include <exception>
#include <unistd.h>

namespace {

// The only state the handler touches, of the type a handler may write: the signal that asked
// for the end, 0 while none has.
volatile std::sig_atomic_t interruptSignal = 0;

const int kHandledSignals[] = {SIGINT, SIGBUS, SIGILL, SIGSEGV, SIGSYS, SIGTRAP, SIGTERM, SIGHUP, SIGABRT, SIGFPE};

const char* FaultName(int signal)
{
    switch (signal) {
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGSEGV:
        return "SIGSEGV (invalid memory reference)";
    case SIGSYS:
        return "SIGSYS (bad system call)";
    case SIGTRAP:
        return "SIGTRAP (trace or breakpoint trap)";
    case SIGABRT:
        return "SIGABRT (process abort signal)";
    case SIGFPE:
        return "SIGFPE (erroneous arithmetic operation)";
    default:
        return "a fault signal";
    }
}

// Appends the text at the end of the buffer, as far as it goes; the end after it.
char* Append(char* end, const char* bufferEnd, const char* text)
{
    while (*text != '\0' && end < bufferEnd)
        *end++ = *text++;
    return end;
}

// The number's decimal digits, ending at the end of the space given; their start.
const char* Digits(unsigned value, char* spaceEnd)
{
    char* digit = spaceEnd;
    *--digit = '\0';
    do {
        *--digit = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return digit;
}

// The end line of a fault, "Sondrix: ends with STATUS: signal N, NAME", and the cause behind
// it where one is known, written with the calls a signal handler may make: no allocation, no
// stream, no formatting by the C library.
void WriteFaultLine(int signal, const char* cause = nullptr)
{
    char line[512];
    const char* const lineEnd = line + sizeof line - 1;
    char status[12];
    char number[12];
    char* end = Append(line, lineEnd, "Sondrix: ends with ");
    const unsigned exitStatus = static_cast<unsigned>(KSondrixSignals::FaultExitStatus(signal));
    end = Append(end, lineEnd, Digits(exitStatus, status + sizeof status));
    end = Append(end, lineEnd, ": signal ");
    end = Append(end, lineEnd, Digits(static_cast<unsigned>(signal), number + sizeof number));
    end = Append(end, lineEnd, ", ");
    end = Append(end, lineEnd, FaultName(signal));
    if (cause != nullptr) {
        end = Append(end, lineEnd, ": ");
        // One line, whatever the cause holds.
        for (; *cause != '\0' && end < lineEnd; ++cause)
            *end++ = *cause == '\n' || *cause == '\r' || *cause == '\t' ? ' ' : *cause;
    }
    *end++ = '\n';
    const ssize_t written = write(STDERR_FILENO, line, static_cast<std::size_t>(end - line));
    (void)written;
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
    WriteFaultLine(SIGABRT, cause);
    _exit(KSondrixSignals::FaultExitStatus(SIGABRT));
}

}

void KSondrixSignals::Install()
{
    struct sigaction action {};
    action.sa_handler = &KSondrixSignals::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : kHandledSignals)
        sigaction(signal, &action, nullptr);
    std::set_terminate(&OnTerminate);
}

void KSondrixSignals::OnSignal(int signal)
{
    if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) {
        // The first one names the end: a second, of either kind, finds the dump under way.
        if (interruptSignal == 0)
            interruptSignal = signal;
        return;
    }
    // Returning would run the faulting instruction again; only async-signal-safe calls here.
    WriteFaultLine(signal);
    _exit(FaultExitStatus(signal));
}

bool KSondrixSignals::InterruptRequested()
{
    return interruptSignal != 0;
}

void KSondrixSignals::ClearInterrupt()
{
    interruptSignal = 0;
}

const char* KSondrixSignals::InterruptName()
{
    switch (interruptSignal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "SIGINT";
    }
}
