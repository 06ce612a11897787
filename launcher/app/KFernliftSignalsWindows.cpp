#include "launcher/app/KFernliftSignals.h"

#include <csignal>
#include <initializer_list>
#include <windows.h>

namespace {

void OnSignal(int signal)
{
    KFernliftSignals::End(signal);
}

// Runs in a thread of its own, the main thread still waiting where it was: the line names the
// event, and the process ends at once, so that the main thread writes nothing after it.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        KFernliftSignals::End(SIGINT);
    case CTRL_BREAK_EVENT:
        KFernliftSignals::End(SIGBREAK);
    case CTRL_CLOSE_EVENT:
        KFernliftSignals::End(SIGTERM, "its console was closed");
    case CTRL_LOGOFF_EVENT:
        KFernliftSignals::End(SIGTERM, "the user logs off");
    case CTRL_SHUTDOWN_EVENT:
        KFernliftSignals::End(SIGTERM, "the system shuts down");
    default:
        return FALSE;
    }
}

}

void KFernliftSignals::Install()
{
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
    for (int signal : {SIGSEGV, SIGILL, SIGFPE, SIGABRT})
        std::signal(signal, &OnSignal);
}

void KFernliftSignals::EndProcess(int status)
{
    // Not ExitProcess: that would run the libraries' ends while the main thread may hold a lock
    // they take.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    // TerminateProcess does not return for the calling process.
    for (;;)
        Sleep(INFINITE);
}
