#include "launcher/app/KFernliftSignals.h"

#include "util/KSignalLine.h"

#include <csignal>
#include <unistd.h>

namespace {

void OnSignal(int signal)
{
    KFernliftSignals::End(signal);
}

}

void KFernliftSignals::Install()
{
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : KSignalLine::EndingSignals())
        sigaction(signal, &action, nullptr);
    // Ignored from the start, as the socket layer ignores it once the first socket is made.
    std::signal(SIGPIPE, SIG_IGN);
}

void KFernliftSignals::EndProcess(int status)
{
    _exit(status);
}
