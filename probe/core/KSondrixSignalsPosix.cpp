#include "probe/core/KSondrixSignals.h"

#include <csignal>
#include <unistd.h>

namespace {

// The only state the handler touches: a flag of the type a handler may write.
volatile std::sig_atomic_t interruptRequested = 0;

const int kHandledSignals[] = {SIGINT, SIGBUS, SIGILL, SIGSEGV, SIGSYS, SIGTRAP};

}

void KSondrixSignals::Install()
{
    struct sigaction action {};
    action.sa_handler = &KSondrixSignals::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : kHandledSignals)
        sigaction(signal, &action, nullptr);
}

void KSondrixSignals::OnSignal(int signal)
{
    if (signal == SIGINT) {
        interruptRequested = 1;
        return;
    }
    // Returning would run the faulting instruction again; only async-signal-safe calls here.
    _exit(FaultExitStatus(signal));
}

bool KSondrixSignals::InterruptRequested()
{
    return interruptRequested != 0;
}

void KSondrixSignals::ClearInterrupt()
{
    interruptRequested = 0;
}
