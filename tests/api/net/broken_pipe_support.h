#ifndef BROKEN_PIPE_SUPPORT_H
#define BROKEN_PIPE_SUPPORT_H

#include <csignal>

// Puts SIGPIPE to its default disposition, which ends the process, for as long as it lives:
// a test then survives a write to a dropped connection only if nothing raises the signal.
class DefaultBrokenPipe {
public:
    DefaultBrokenPipe()
    {
        struct sigaction fatal {};
        fatal.sa_handler = SIG_DFL;
        sigemptyset(&fatal.sa_mask);
        sigaction(SIGPIPE, &fatal, &before_);
    }
    ~DefaultBrokenPipe() { sigaction(SIGPIPE, &before_, nullptr); }
    DefaultBrokenPipe(const DefaultBrokenPipe&) = delete;
    DefaultBrokenPipe& operator=(const DefaultBrokenPipe&) = delete;

    // Whether the disposition is still the default one: nothing has changed it meanwhile.
    static bool StillDefault()
    {
        struct sigaction now {};
        return sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_DFL;
    }

private:
    struct sigaction before_ {};
};

#endif
